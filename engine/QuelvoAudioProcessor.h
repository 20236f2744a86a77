#pragma once

#include "foundation/WexelParameters.h"
#include "engine/SharedData.h"
#include "foundation/WexelProcessor.h"
#include "engine/ModulatedDelay.h"
#include "engine/PitchDetector.h"
#include "engine/Playback.h"
#include "engine/QuelvoThreads.h"
#include "engine/convolution/ConvolverEngine.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/DriveStage.h"
#include "engine/dsp/Filters.h"
#include "engine/dsp/Lfos.h"
#include "engine/dsp/Modulation.h"

#include <array>

/** A strike of the instrument's case that the window asks the audio thread to play. */
struct StrikeRequest
{
    int index = 0; // which of the six strike sounds
    float gain = 1.0f;
    float speedOffset = 0.0f;
    double randomOffset = 0.0;
};

/** The effect processor: one per plug-in instance. */
class QuelvoAudioProcessor : public WexelProcessor
{
public:
    QuelvoAudioProcessor();
    ~QuelvoAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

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

    /** Loads one impulse set into its three engines, then re-renders all six. */
    void loadImpulseSet (int set);

    /** Gives all six engines their render parameters from "Pitch" and "Pillow". */
    void configureConvolverEngines (bool force);

    /** The per-block step of the click-free switch between impulse sets. */
    void updateImpulseSetSwitch();

    /** Picks the instrument picture from "Chain 1", "Chain 2" and "Pillow". */
    void updatePictureIndex();

    /** Hands a strike to the audio thread; false while the previous one has not been taken. */
    bool requestStrike (const StrikeRequest& request);

    /** The strike stage of the chain: takes a pending request and adds the playing strike. */
    void mixInStrike (float* left, float* right, int numSamples) noexcept;

    //==============================================================================
    /** Reads the global settings into the processor; called once by the constructor. */
    void loadGlobalSettings();

    /** Writes the plug-in's settings file; true when it was written. */
    bool saveGlobalSettings();

    /** Sets the convolution tail block size; 0 or less means the default of 8192. */
    void setTailBlockSize (int newSize);

    /** Gives the scratch, dry and path buffers two channels of numSamples without reallocating
        when they are large enough already. */
    void resizeBuffers (int numSamples);

    /** The change callback of every parameter: raises parametersChanged so the next block
        recomputes the settings derived from the parameters. Safe on any thread. */
    void markParametersChanged (const juce::String& parameterName, float newValue);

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
    std::atomic<int> pictureIndex { 0 };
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

    double loadingProgressOffset = 0.0;
    std::array<juce::AudioBuffer<float>, 3> pathBuffers;
    std::array<wexel::ConvolverEngine, 6> engines;

    int setSwitchState = 0;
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

    std::atomic<bool> caseSoundEnabled { true };
    std::array<juce::AudioBuffer<float>, 6> strikeBuffers;
    double strikeBaseSpeed = 1.0;
    StrikeRequest pendingStrike;
    std::atomic<bool> strikeRequested { false };
    StrikeRequest currentStrike; // audio thread only, as are the two below
    bool strikeActive = false;
    double strikePosition = 0.0;
    std::array<std::unique_ptr<juce::AudioFormatReader>, 6> strikeReaders;
    juce::OggVorbisAudioFormat oggFormat;

    std::atomic<bool> tripleClickRequest { false };
    bool clickPlaying = false;
    wexel::Playback clickPlayer;

    std::atomic<int> tailBlockSize { 0 };

    // What the window shows of the audio thread's work, one word each.
    std::array<std::atomic<float>, 3> displayedLevels {};
    std::atomic<float> displayedInputLevel { 0.0f };

    /** The process-wide impulse responses and pictures; the last member, so that it is taken
        after every other member is built and released first. */
    std::shared_ptr<SharedData> sharedData { SharedData::getInstance() };

private:
    void mixInTripleClick (float* left, float* right, int numSamples) noexcept;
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
