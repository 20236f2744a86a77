#pragma once

#include "foundation/WexelParameters.h"
#include "engine/SharedData.h"
#include "foundation/StateRestorer.h"
#include "foundation/WexelProcessor.h"
#include "engine/Playback.h"
#include "engine/QuelvoThreads.h"
#include "engine/convolution/ConvolverEngine.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/DriveStage.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Lfos.h"
#include "engine/dsp/ModulatedDelay.h"
#include "engine/dsp/Modulation.h"
#include "engine/dsp/PitchDetector.h"

#include <array>
#include <optional>

namespace wexel
{
// Held by the processor through owning pointers, so that this header includes neither the
// editor's nor the news headers (see "The window's side" below).
class WexelLookAndFeel;
class PluginNotifications;
} // namespace wexel

/** A strike of the instrument's case that the window asks the audio thread to play. */
struct StrikeRequest
{
    int index = 0; // which of the six strike sounds
    float gain = 1.0f;
    float speedOffset = 0.0f;
    double randomOffset = 0.0;
};

/** What the audio thread publishes for the window.

    Each value is one word that the audio thread stores and the window loads, both with relaxed
    order: the window only shows them, a value one refresh late is fine, and the audio thread
    never waits for a reader. Nothing in the processor reads these back.
*/
struct AudioDisplay
{
    AudioDisplay() noexcept;

    static constexpr int numPaths = 3;
    static constexpr int numEngines = 6;

    /** The levels of the Mono, Stereo and Resonate paths as "Trip" moves them. */
    float getPathLevel (int path) const noexcept;
    /** The level after the drive stage, 0..1. */
    float getInputLevel() const noexcept { return inputLevel.load (std::memory_order_relaxed); }
    /** Which instrument picture to show, 0..7. */
    int getPictureIndex() const noexcept { return pictureIndex.load (std::memory_order_relaxed); }
    /** The impulse set the paths play, 0 or 1. */
    int getImpulseSet() const noexcept { return impulseSet.load (std::memory_order_relaxed); }
    /** The switching state of engine 2 x path + set. */
    wexel::ConvolverEngine::State getEngineState (int engine) const noexcept;
    /** True while the path's engine in the current set is switching its impulse response. */
    bool isPathLoading (int path) const noexcept;

    std::array<std::atomic<float>, numPaths> pathLevels {};
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<int> pictureIndex { 0 };
    std::atomic<int> impulseSet { 0 };
    std::array<std::atomic<wexel::ConvolverEngine::State>, numEngines> engineStates;
};

/** What the window writes and the processor keeps, so that it outlives every editor.

    The flags are handed to the audio thread: the window raises a request with release order
    after writing what it carries, the audio thread takes it with acquire order; only the audio
    thread touches the sounds' play state. The window raises them through the processor's
    named calls (requestStrike, requestTripleClick).
*/
struct WindowState
{
    /** Whether clicks on the instrument picture play the strike sounds ("Case Sound"). */
    std::atomic<bool> caseSoundEnabled { true };

    /** The strike that requestStrike hands over, and its flag. */
    StrikeRequest pendingStrike;
    std::atomic<bool> strikeRequested { false };

    /** Raised by requestTripleClick: the audio thread rewinds and plays the triple-click sound. */
    std::atomic<bool> tripleClickRequest { false };

    /** The creeping offset of the loading bar's animation; the window alone reads and writes
        it, so the animation continues across editor windows. */
    double loadingProgressOffset = 0.0;
};

/** The effect processor: one per plug-in instance.

    The window's side. The editor and its window use only:
    - the parameter objects (the 22 pointers below), never a DSP member;
    - `display`, what the audio thread publishes (levels, picture, impulse set, engine states);
    - `windowState`, and the base's members that the window writes and that outlive it, all on
      the message thread: guiScale, brightness, contrast, leftHandedMouse, accelerateGui, and,
      through the calls that take presetStateLock, the current preset file and the lock list
      (getCurrentPresetFile, setCurrentPresetFile, getLockedParameters, setLockedParameters);
    - named calls: requestStrike, requestTripleClick, loadPresetFile, savePresetFile,
      copySettingsToClipboard, pasteSettingsFromClipboard, setTailBlockSize, getTailBlockSize,
      loadImpulseSet (the options menu's reload after a new tail block size), saveGlobalSettings,
      getSharedData for the pictures, getEditorLookAndFeel, getNewsFetcher, and
      addEngineListener and removeEngineListener to listen to the engines, nothing else.
    Everything else is private; tests and benchmarks reach it through ProcessorProbe.

    The look-and-feel (wexel::WexelLookAndFeel) and the news fetcher (wexel::PluginNotifications)
    are held through owning pointers to the classes declared above, so this header stays free of
    editor and news headers. They take their places in the members after tailBlockSize and
    before sharedData: `notifications` first, made in the constructor's initialiser list, then
    `lookAndFeel`, made in the constructor body right after loadGlobalSettings; the destructor
    (defined where both classes are complete) lets them go in reverse: sharedData, then the
    look-and-feel, then the fetcher. The news check is the constructor's last step. The news
    endpoint reaches the fetcher through getNewsEndpointOverride, so that tests never download.
*/
class QuelvoAudioProcessor : public WexelProcessor
    , public StateRestorer
{
public:
    QuelvoAudioProcessor();
    ~QuelvoAudioProcessor() override;

    //==============================================================================
    /** The news seam: from this call on, every new processor's news fetcher uses this endpoint
        in place of the built-in one; an empty text means that no fetcher ever downloads. A test
        binary calls it once, before it makes any processor. Safe on any thread. */
    static void overrideNewsEndpoint (const juce::String& endpoint);

    /** The endpoint set by overrideNewsEndpoint, or nothing when none was set. */
    static std::optional<juce::String> getNewsEndpointOverride();

    //==============================================================================
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool restoreState (const void* data, size_t size) override;

    //==============================================================================
    /** The settings element of the current values. */
    std::unique_ptr<juce::XmlElement> createSettingsXml();

    /** Applies a settings element; preset mode leaves "Bypass" and the locked parameters alone.
        Anything but a settings element changes nothing. */
    void applySettingsXml (const juce::XmlElement* element, bool fromPresetFile);

    /** True for an element whose tag is the settings element's, in any case. */
    bool isSettingsElement (const juce::XmlElement& element) const;

    /** Makes the file the current preset and applies it in preset mode. */
    void loadPresetFile (const juce::File& file);

    /** Writes the current settings as a preset; returns an error text, empty on success. */
    juce::String savePresetFile (const juce::File& file);

    void copySettingsToClipboard();
    void pasteSettingsFromClipboard();

    /** Applies "Init.qvp" from the presets folder, whose values then become the defaults. */
    void loadInitPreset();

    //==============================================================================
    /** Runs the whole effect on a stereo block in place. */
    void processEffect (juce::AudioBuffer<float>& buffer, int numSamples);

    /** Turns the parameters' values into the settings of the DSP units. */
    void updateParameters();

    /** Loads one impulse set into its three engines for the rate and block size given, then
        re-renders all six. */
    void loadImpulseSet (int set, double rate, int block);

    /** Has "QuelvoThread1" load a set into its engines, the paths silent until it is done (the
        host's thread does not wait for it). */
    void loadImpulseSetInBackground (int set);

    /** Gives all six engines their render parameters from "Pitch" and "Pillow". */
    void configureConvolverEngines (bool force);

    /** The per-block step of the click-free switch between impulse sets. */
    void updateImpulseSetSwitch();

    /** Picks the instrument picture from "Chain 1", "Chain 2" and "Pillow". */
    void updatePictureIndex();

    /** Hands a strike to the audio thread; false while the previous one has not been taken. */
    bool requestStrike (const StrikeRequest& request);

    /** Asks the audio thread to play the triple-click sound from its start. */
    void requestTripleClick() noexcept { windowState.tripleClickRequest.store (true, std::memory_order_release); }

    /** The strike stage of the chain: takes a pending request and adds the playing strike. */
    void mixInStrike (float* left, float* right, int numSamples) noexcept;

    //==============================================================================
    /** Reads the global settings into the processor; called once by the constructor. */
    void loadGlobalSettings();

    /** Writes the plug-in's settings file; true when it was written. */
    bool saveGlobalSettings();

    /** Sets the convolution tail block size; 0 or less means the default of 8192. */
    void setTailBlockSize (int newSize);

    /** The tail block size as set; 0 or less means the default. */
    int getTailBlockSize() const noexcept { return tailBlockSize.load(); }

    /** Gives the scratch, dry and path buffers two channels of numSamples without reallocating
        when they are large enough already. */
    void resizeBuffers (int numSamples);

    /** The change callback of every parameter: raises parametersChanged so the next block
        recomputes the settings derived from the parameters. Safe on any thread. */
    void markParametersChanged (const juce::String& parameterName, float newValue);

    //==============================================================================
    /** The index in the six engines of a path's engine (0 Mono, 1 Stereo, 2 Resonate) in an
        impulse set (0 or 1). */
    static constexpr int engineIndex (int path, int set) noexcept { return 2 * path + set; }

    /** True when no set switch runs or is owed to "Dynamic", neither worker thread runs, and
        every engine of the current set has loaded and rendered its response with no render
        pending or armed. It reads the audio thread's switch state, so it belongs to the thread
        that calls processBlock, between blocks. */
    bool enginesSettled() const noexcept;

    /** The process-wide impulse responses and pictures. */
    SharedData& getSharedData() const noexcept { return *sharedData; }

    /** The look-and-feel that every window of this instance shares. */
    wexel::WexelLookAndFeel* getEditorLookAndFeel() const noexcept { return lookAndFeel.get(); }

    /** The news fetcher, whose records and unseen flag the window shows. */
    wexel::PluginNotifications& getNewsFetcher() const noexcept;

    /** Adds or removes a listener to the change messages of all six engines. */
    void addEngineListener (juce::ChangeListener* listener);
    void removeEngineListener (juce::ChangeListener* listener);

    //==============================================================================
    // The parameters, owned by the juce::AudioProcessor parameter list; their host order is
    // the order of creation, not this one.
    wexel::WexelParameterFloat* drive = nullptr;
    wexel::WexelParameterBool* dynamic = nullptr;
    wexel::WexelParameterFloat* mono = nullptr;
    wexel::WexelParameterFloat* stereo = nullptr;
    wexel::WexelParameterFloat* resonate = nullptr;
    wexel::WexelParameterBool* monoEnable = nullptr;
    wexel::WexelParameterBool* stereoEnable = nullptr;
    wexel::WexelParameterBool* resonateEnable = nullptr;
    wexel::WexelParameterBool* chain1 = nullptr;
    wexel::WexelParameterBool* chain2 = nullptr;
    wexel::WexelParameterBool* pillow = nullptr;
    wexel::WexelParameterBool* softClip = nullptr;
    wexel::WexelParameterBool* howl = nullptr;
    wexel::WexelParameterChoice* pitch = nullptr;
    wexel::WexelParameterFloat* modulation = nullptr;
    wexel::WexelParameterBool* tripEnable = nullptr;
    wexel::WexelParameterFloat* tripSpeed = nullptr;
    wexel::WexelParameterFloat* tripSpread = nullptr;
    wexel::WexelParameterBool* tripSync = nullptr;
    wexel::WexelParameterFloat* wet = nullptr;
    wexel::WexelParameterFloat* dry = nullptr;
    wexel::WexelParameterBool* bypass = nullptr;

    //==============================================================================
    AudioDisplay display;
    WindowState windowState;

private:
    // Tests and benchmarks look inside through this one door (tests/support/ProcessorProbe.h).
    friend struct ProcessorProbe;

    EnvelopeFollower inputMeter;
    std::array<BiquadFilter, 3> peakFilters;

    NoiseGenerator howlNoise;
    EnvelopeFollower howlEnvelope;
    BiquadFilter howlFilter;
    WavetableLfo howlDepthLfo;

    PitchDetector pitchDetector;
    NoiseGenerator chainNoise;
    EnvelopeFollower chainEnvelope;
    std::array<BiquadFilter, 3> chainFilters;
    std::array<WavetableLfo, 2> chainGateLfos;
    std::array<WavetableLfo, 2> chainRateLfos;
    wexel::Playback chainPlayer;

    std::atomic<float> pitchGain { 1.0f };
    ShapeLfo howlWobble;

    QuelvoThread1 thread1 { *this };
    QuelvoThread2 thread2 { *this };

    std::array<juce::AudioBuffer<float>, 3> pathBuffers;
    std::array<wexel::ConvolverEngine, 6> engines;

    /** The steps of the click-free switch between the two impulse sets (audio thread). */
    enum class SetSwitchState
    {
        idle,
        fadingOut, // the paths fade out before the switch
        loading, // QuelvoThread1 loads the new set; the paths stay silent
        fadingIn
    };

    SetSwitchState setSwitchState = SetSwitchState::idle;
    std::atomic<int> currentImpulseSet { 0 };
    GainRamp setFadeIn, setFadeOut;

    ModulatedDelay howlDelay;
    std::array<SyncedLfo, 3> tripLfos;
    std::array<LinearSmoother, 3> levelSmoothers;

    DriveStage driveStage;
    std::vector<DriveSettings> driveSettings;
    std::array<TremoloUnit, 2> tremolos;
    std::array<VibratoUnit, 2> vibratos;
    chunkware_simple::SimpleComp compressor;

    std::array<juce::AudioBuffer<float>, 6> strikeBuffers;
    double strikeBaseSpeed = 1.0;
    StrikeRequest currentStrike; // audio thread only, as are the two below
    bool strikeActive = false;
    double strikePosition = 0.0;
    std::array<std::unique_ptr<juce::AudioFormatReader>, 6> strikeReaders;
    juce::OggVorbisAudioFormat oggFormat;

    bool clickPlaying = false;
    float chainInputGain = 1.0f; // follows the bypass crossfade (audio thread)
    wexel::Playback clickPlayer;

    std::atomic<int> tailBlockSize { 0 };

    /** The news fetcher; its check is the constructor's last step. */
    std::unique_ptr<wexel::PluginNotifications> notifications;

    /** The editor's look-and-feel, owned here so that every window of this instance shares it
        and none outlives it; never made JUCE's process-wide default. Made in the constructor
        right after the global settings are loaded. */
    std::unique_ptr<wexel::WexelLookAndFeel> lookAndFeel;

    /** The process-wide impulse responses and pictures; the last member, so that it is taken
        after every other member is built and released first. */
    std::shared_ptr<SharedData> sharedData { SharedData::getInstance() };

    /** Stores the engines' states and the current impulse set into display (audio thread). */
    void publishEngineStates() noexcept;

    void mixInTripleClick (float* left, float* right, int numSamples) noexcept;
    void fadeChainInput (float* left, float* right, int numSamples) noexcept;
    void processHowlVoice (float* left, float* right, int numSamples) noexcept;
    void processChainVoices (float* left, float* right, int numSamples) noexcept;
    void loadEmbeddedSounds();
    void stopWorkerThreads();

    // Serialises impulse-set loads and engine configuration; the audio thread never takes it.
    juce::CriticalSection engineConfigLock;

    /** Creates the 22 parameters in their host order and adds them to the processor. */
    void createParameters();

    /** Idles the ramp of every float and switch parameter at its stored value, for the current
        sample rate. */
    void resetParameterRamps();

    /** Calls fn with each float and switch parameter, the ones that have a ramp. */
    template <typename Function>
    void forEachRampedParameter (Function&& fn)
    {
        for (auto* p : { drive, modulation, mono, stereo, resonate, tripSpeed, tripSpread, wet, dry })
            fn (*p);

        for (auto* p : { dynamic, monoEnable, stereoEnable, resonateEnable, tripEnable, tripSync, chain1, chain2, pillow, softClip, howl, bypass })
            fn (*p);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuelvoAudioProcessor)
};
