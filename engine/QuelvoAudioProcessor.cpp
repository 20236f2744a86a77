/*
 * Builds, prepares and shuts down the effect, and holds its links to the window and the settings
 * file. The constructor gives the DSP units their fixed tuning, decodes the embedded sounds, and
 * then creates the parameters and applies the initial preset. prepareToPlay adds what depends on
 * sample rate and block size, and leaves the slow impulse loading to a worker thread. The window
 * reads levels and states through relaxed atomics and sends strikes through a slot guarded by a
 * flag. The destructor stops both worker threads before any member is destroyed.
 */
#include "engine/QuelvoAudioProcessor.h"
#include "editor/QuelvoProcessorEditor.h"
#include "editor/widgets/WexelLookAndFeel.h"
#include "foundation/SettingsKeys.h"
#include "news/PluginNotifications.h"
#include "resources/ResourceNames.h"

#include <BinaryData.h>

//==============================================================================
AudioDisplay::AudioDisplay() noexcept
{
    // The array has no initialiser in its declaration, so each state gets a defined value here,
    // before the window can read it.
    for (auto& state : engineStates)
        state.store (wexel::ConvolverEngine::steady, std::memory_order_relaxed);
}

float AudioDisplay::getPathLevel (int path) const noexcept
{
    // An index out of range reads the nearest path: -1 gives path 0, and 7 gives path 2.
    return pathLevels[(size_t) juce::jlimit (0, numPaths - 1, path)].load (std::memory_order_relaxed);
}

wexel::ConvolverEngine::State AudioDisplay::getEngineState (int engine) const noexcept
{
    return engineStates[(size_t) juce::jlimit (0, numEngines - 1, engine)].load (std::memory_order_relaxed);
}

bool AudioDisplay::isPathLoading (int path) const noexcept
{
    // Path 2 in set 1 looks at engine 2 x 2 + 1 = 5. The set and the state are two separate loads,
    // so during a switch the answer may be briefly out of date, which only affects what is shown.
    return getEngineState (QuelvoAudioProcessor::engineIndex (juce::jlimit (0, numPaths - 1, path), getImpulseSet())) != wexel::ConvolverEngine::steady;
}

//==============================================================================
namespace
{
// Guards the optional below, whose text cannot be replaced and copied at the same time. Both
// accessors hold it just for one assignment or copy.
juce::SpinLock newsEndpointLock;
std::optional<juce::String> newsEndpointOverride;
} // namespace

void QuelvoAudioProcessor::overrideNewsEndpoint (const juce::String& endpoint)
{
    const juce::SpinLock::ScopedLockType lock (newsEndpointLock);
    newsEndpointOverride = endpoint;
}

std::optional<juce::String> QuelvoAudioProcessor::getNewsEndpointOverride()
{
    const juce::SpinLock::ScopedLockType lock (newsEndpointLock);
    return newsEndpointOverride;
}

namespace
{
/** How this product names its document on the news service. */
juce::String newsIdentifier()
{
    // The version code keeps the major number above its low 16 bits, so 0x10203 >> 16 gives 1.
    // Minor updates therefore keep the same identifier.
    return juce::String (JucePlugin_Name).toLowerCase().removeCharacters (" ") + juce::String (JucePlugin_VersionCode >> 16); // "quelvo1"
}

wexel::NewsService newsService()
{
    wexel::NewsService service;
    // The built-in address is used only if no override was set; an override that is empty still
    // counts as set.
    service.endpoint = QuelvoAudioProcessor::getNewsEndpointOverride().value_or (WebAddresses::newsEndpoint);
    return service;
}
} // namespace

//==============================================================================
QuelvoAudioProcessor::QuelvoAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , notifications (std::make_unique<wexel::PluginNotifications> (newsIdentifier(), newsService()))
{
    currentPresetFile = "Init";
    setBypassed (false);
    loadGlobalSettings();
    lookAndFeel = std::make_unique<wexel::WexelLookAndFeel>();

    howlFilter.setType (BiquadFilter::bandPass);
    howlFilter.setFrequency (2500.0);

    // Only the tuning is fixed here, since the sample rate is not known until prepareToPlay. The
    // entries pair up by index: the third filter gets 5000 Hz with a Q of 0.707, a wider band than
    // the other two.
    const double chainFrequencies[] = { 500.0, 1500.0, 5000.0 };
    const double chainQs[] = { 1.0, 1.0, 0.707 };

    for (size_t i = 0; i < chainFilters.size(); ++i)
    {
        chainFilters[i].setType (BiquadFilter::bandPass);
        chainFilters[i].setFrequency (chainFrequencies[i]);
        chainFilters[i].setQ (chainQs[i]);
    }

    loadEmbeddedSounds();

    howlDepthLfo.setRate (1.5f);
    chainGateLfos[0].setRate (11.5f);
    chainGateLfos[1].setRate (9.5f);
    chainRateLfos[0].setRate (1.0f);
    chainRateLfos[1].setRate (1.5f);
    howlWobble.setWaveform (ShapeLfo::powerFall);

    const double peakFrequencies[] = { 440.0, 500.0, 710.0 };
    const double peakGains[] = { -14.0, -17.0, -12.0 };

    for (size_t i = 0; i < peakFilters.size(); ++i)
    {
        peakFilters[i].setType (BiquadFilter::peak);
        peakFilters[i].setQ (10.0);
        peakFilters[i].setFrequency (peakFrequencies[i]);
        peakFilters[i].setGain (peakGains[i]);
        peakFilters[i].jumpToTargets();
    }

    driveSettings.push_back ({ ShaperKind::tanh, ShaperKind::sinh, 0.47f, 0.19f, 0.49f, 1.0f, true });
    driveStage.setModeA (ShaperKind::sineIntoTanh);
    driveStage.setModeB (ShaperKind::sineIntoTanh);
    driveStage.setAmountA (0.83f, false);
    driveStage.setAmountB (0.64f, false);
    driveStage.setBalance (0.72f);
    driveStage.setParallel (false);

    // The order matters: the preset sets parameter values, so the parameter objects must exist
    // first. prepareToPlay also uses their pointers without a null check.
    createParameters();
    loadInitPreset();
    notifications->checkForNews();
}

void QuelvoAudioProcessor::loadEmbeddedSounds()
{
    // The embedded data is static and outlives the players. The chain sound loops from a random
    // position, while the click stays unlooped and waits for a request.
    chainPlayer.setReader (wexel::Playback::createReaderFor (chainPlayer.flacFormat, BinaryData::chain_loop_flac, (size_t) BinaryData::chain_loop_flacSize));
    chainPlayer.loadIntoBuffer (true);
    chainPlayer.looping = true;
    chainPlayer.restartAtRandomPosition();

    clickPlayer.setReader (wexel::Playback::createReaderFor (clickPlayer.oggVorbisFormat, BinaryData::triple_click_ogg, (size_t) BinaryData::triple_click_oggSize));
    clickPlayer.loadIntoBuffer (true);

    for (size_t i = 0; i < strikeBuffers.size(); ++i)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (ResourceNames::strikeSounds[i], size);
        auto& buffer = strikeBuffers[i];
        // Starts with one channel and no samples, so a sound that is missing or cannot be read
        // leaves a valid, empty buffer.
        buffer.setSize (1, 0);

        // The stream refers to the embedded bytes without copying them. The reader takes over the
        // stream, and the final true deletes it if no reader can be made.
        if (data != nullptr)
            strikeReaders[i].reset (oggFormat.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

        // The upper bound of 16,777,216 samples, about 380 seconds at 44.1 kHz, keeps the casts to
        // int in range and limits the allocation.
        if (auto* reader = strikeReaders[i].get(); reader != nullptr && reader->lengthInSamples > 0 && reader->lengthInSamples < (1 << 24))
        {
            buffer.setSize (1, (int) reader->lengthInSamples);
            buffer.clear();
            // The last two arguments take the left channel only, to suit the single-channel
            // buffer.
            reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, false);
        }
    }
}

juce::AudioProcessorEditor* QuelvoAudioProcessor::createEditor()
{
    return new QuelvoProcessorEditor (*this);
}

QuelvoAudioProcessor::~QuelvoAudioProcessor()
{
    // The worker threads use the engines and the parameters: they finish before any member goes.
    stopWorkerThreads();
}

void QuelvoAudioProcessor::stopWorkerThreads()
{
    // The casts give the two different thread classes one common type for the list.
    for (juce::Thread* thread : { static_cast<juce::Thread*> (&thread1), static_cast<juce::Thread*> (&thread2) })
    {
        thread->signalThreadShouldExit();
        // -1 waits without a time limit, so a thread that ignores the exit signal would block the
        // destructor. Giving up early would let it run on into destroyed members.
        thread->waitForThreadToExit (-1);
    }
}

bool QuelvoAudioProcessor::requestStrike (const StrikeRequest& request)
{
    // The request is written only while the audio thread is not reading it.
    if (windowState.strikeRequested.load (std::memory_order_acquire))
        return false;

    // The request must be complete before the flag goes up: the release store makes it visible to
    // the thread that acquires the flag. There is one slot and no lock, so calls must come from
    // one thread at a time.
    windowState.pendingStrike = request;
    windowState.strikeRequested.store (true, std::memory_order_release);
    return true;
}

wexel::PluginNotifications& QuelvoAudioProcessor::getNewsFetcher() const noexcept
{
    return *notifications;
}

void QuelvoAudioProcessor::addEngineListener (juce::ChangeListener* listener)
{
    // The engines keep plain pointers to the listener, so it has to be removed from them before it
    // is destroyed.
    for (auto& engine : engines)
        engine.addChangeListener (listener);
}

void QuelvoAudioProcessor::removeEngineListener (juce::ChangeListener* listener)
{
    for (auto& engine : engines)
        engine.removeChangeListener (listener);
}

//==============================================================================
void QuelvoAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    // Unusable values fall back to 44100 Hz and 256 samples so that every unit below can still be
    // prepared. The reload test further down looks at the original arguments, so such a call loads
    // no impulse set.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = maximumBlockSize >= 1 ? maximumBlockSize : 256;
    const auto rate = sampleRate;

    resizeBuffers (blockSize);
    // Uses the sampleRate member, so it has to come after the assignment above.
    resetParameterRamps();
    bypassFades.prepare (rate, 20.0);
    // Starts where the bypass crossfade would have ended, so playback does not open with a ramp.
    chainInputGain = bypassed ? 0.0f : 1.0f;

    for (auto* fade : { &setFadeIn, &setFadeOut })
        fade->step = 1.0f / (float) (0.1 * rate);

    // Both ramps go to their starting points, the fade-in at its floor and the fade-out at full
    // level.
    setFadeIn.fadingOut = false;
    setFadeIn.gain = setFadeIn.floor;
    setFadeOut.fadingOut = true;
    setFadeOut.gain = 1.0f;

    inputMeter.setup ((int) rate, 250.0, 1600.0, 1.0f);

    for (auto& filter : peakFilters)
        filter.prepare (rate, 0.01f);

    howlFilter.prepare (rate, 1.0f);
    howlDepthLfo.prepare (rate);
    howlWobble.prepare (rate);

    for (auto& lfo : chainGateLfos)
        lfo.prepare (rate);

    for (auto& lfo : chainRateLfos)
        lfo.prepare (rate);

    for (auto& filter : chainFilters)
        filter.prepare (rate, 1.0f);

    chainPlayer.setSampleRate (rate);
    clickPlayer.setSampleRate (rate);

    for (auto& lfo : tripLfos)
    {
        lfo.prepare (rate);
        lfo.setWaveform (SyncedLfo::triangle);
    }

    for (auto& smoother : levelSmoothers)
        smoother.prepare (rate, LinearSmoother::samplesFor (0.01, rate));

    const auto spread = (double) tripSpread->getValue();
    // Spread sets the three LFOs apart: at 0 they run in step, at 1 the second is half a cycle and
    // the third three quarters of a cycle from the first.
    tripLfos[0].setPhase (0.0);
    tripLfos[1].setPhase (spread * 0.5 * juce::MathConstants<double>::twoPi);
    tripLfos[2].setPhase (spread * 0.75 * juce::MathConstants<double>::twoPi);

    compressor.setRateHz (rate);
    compressor.setRatioValue (0.4942);
    compressor.setAttackMs (10.0);
    compressor.setReleaseMs (120.0);

    driveStage.prepare (rate);
    pitchDetector.prepare ((double) (int) rate, blockSize);

    for (auto& tremolo : tremolos)
        tremolo.prepare (rate);

    for (auto& vibrato : vibratos)
        vibrato.prepare (rate);

    howlDelay.prepare (rate);
    howlEnvelope.setup ((int) rate, 250.0, 600.0, 1.0f);
    chainEnvelope.setup ((int) rate, 500.0, 2000.0, 1.0f);
    // Source samples to advance per output sample. At 88.2 kHz this is 0.5, so a sound recorded at
    // 44.1 kHz keeps its pitch.
    strikeBaseSpeed = 44100.0 / rate;

    // Hosts may prepare repeatedly with unchanged values. Loading again only when the rate or
    // block size differs avoids repeating the decoding and the silent gap: two calls with 48000
    // and 512 start one load.
    const auto reload = newSampleRate > 0.0 && maximumBlockSize > 0 && (sampleRate != loadedSampleRate || blockSize != loadedBlockSize);
    if (reload)
    {
        loadedSampleRate = sampleRate;
        loadedBlockSize = blockSize;
    }

    reset();
    updateParameters();
    parametersChanged.exchange (false);

    // The host's thread does not wait for the decoding and the transforms: the paths stay
    // silent while "QuelvoThread1" loads the set, then fade in.
    if (reload)
        loadImpulseSetInBackground (dynamic->isOn() ? 1 : 0);
    // Lets the window see the engine states without waiting for the first processed block.
    publishEngineStates();
}

void QuelvoAudioProcessor::resizeBuffers (int numSamples)
{
    // The final true keeps the existing allocation when it is large enough, for example going from
    // 512 to 256 samples. The contents are not preserved, so nothing may rely on them after a
    // resize.
    scratchBuffer.setSize (2, numSamples, false, false, true);
    dryBuffer.setSize (2, numSamples, false, false, true);

    for (auto& buffer : pathBuffers)
        buffer.setSize (2, numSamples, false, false, true);
}

//==============================================================================
void QuelvoAudioProcessor::loadGlobalSettings()
{
    // Shared and plug-in settings are separate stores, and each is loaded before its values are
    // read.
    globalSettings.loadSharedSettings();
    leftHandedMouse = globalSettings.getSharedBool (SettingsKeys::leftHandedMouse, false);
    accelerateGui = globalSettings.getSharedBool (SettingsKeys::accelerateGui, false);

    globalSettings.loadPluginSettings();
    // Limits what the file may contain: a stored scale of 3.0 becomes 2.0.
    guiScale = juce::jlimit (0.5, 2.0, globalSettings.getPluginDouble (SettingsKeys::windowSize, 1.0));
    brightness = (float) juce::jlimit (-0.5, 0.5, globalSettings.getPluginDouble (SettingsKeys::brightness, 0.0));
    contrast = (float) juce::jlimit (-0.5, 0.5, globalSettings.getPluginDouble (SettingsKeys::contrast, 0.0));
    // The pictures are shared by the whole process; with both values at 0 they are left as they
    // are.
    if (brightness != 0.0f || contrast != 0.0f)
        sharedData->setBrightnessContrast (brightness, contrast, nullptr);

    windowState.caseSoundEnabled = globalSettings.getPluginBool (SettingsKeys::caseSound);
    setTailBlockSize (globalSettings.getPluginInt (SettingsKeys::tailBlockSize));
}

bool QuelvoAudioProcessor::saveGlobalSettings()
{
    // Loads the stored settings before changing them, so entries not set below keep their stored
    // values. The mouse and acceleration options belong to the shared settings and are not written
    // here.
    globalSettings.loadPluginSettings();
    globalSettings.setPluginDouble (SettingsKeys::windowSize, juce::jlimit (0.5, 2.0, guiScale));
    globalSettings.setPluginDouble (SettingsKeys::brightness, brightness);
    globalSettings.setPluginDouble (SettingsKeys::contrast, contrast);
    globalSettings.setPluginInt (SettingsKeys::caseSound, windowState.caseSoundEnabled ? 1 : 0);
    globalSettings.setPluginInt (SettingsKeys::tailBlockSize, tailBlockSize);
    return globalSettings.savePluginSettings();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in wrapper calls this for each new instance and takes ownership of the result.
    return new QuelvoAudioProcessor();
}
