// The part of the CLAP 1.1 plug-in ABI that the Quelvo module and its test host use. The C ABI
// is fixed by struct layout, member order, function order and the identifier strings and
// numbers below; the names here are this project's own. Every struct is a plain C layout
// (standard layout, no virtuals), so it can cross the module boundary as it stands.
#pragma once

#include <cstdint>

namespace clap
{
using Id = std::uint32_t;
// Stands for no id, for example in inPlacePair when a port has no partner, so no real object may
// use this value.
constexpr Id invalidId = 0xffffffffu;

//==============================================================================
struct Version
{
    // Three 32-bit numbers take 12 bytes, so a pointer that follows a Version starts at offset 16
    // on a 64-bit platform.
    std::uint32_t major, minor, revision;
};

/** The ABI revision the module is written against. */
constexpr Version abiVersion { 1, 1, 8 };

/** A host loads any module of ABI generation 1. */
constexpr bool isCompatible (Version v) { return v.major >= 1; }

// Both sizes are array lengths inside structs that cross the boundary: changing one moves the
// members behind it. The terminating null counts, which leaves 255 bytes of text in a name.
constexpr std::uint32_t nameSize = 256;
constexpr std::uint32_t pathSize = 1024;

struct Host;
struct Plugin;
struct Process;

//==============================================================================
/** The one symbol a module exports, named "clap_entry". */
struct PluginEntry
{
    // Placed first so that the host can check the version before it calls through any of the
    // pointers below.
    Version clapVersion;
    // The host calls init before it asks for a factory, and deinit when it is done with the
    // module. A false result means the module cannot be used.
    bool (*init) (const char* pluginPath);
    void (*deinit)();
    // The result is untyped because the id decides which table it points to; an unknown id gives
    // null.
    const void* (*getFactory) (const char* factoryId);
};

// Identifiers are compared as text, not by address, since host and module each hold their own
// copy.
constexpr const char* pluginFactoryId = "clap.plugin-factory";
constexpr const char* entrySymbol = "clap_entry";

// Holds borrowed pointers only, so the strings and the feature list must stay alive as long as the
// host may read the descriptor.
struct PluginDescriptor
{
    Version clapVersion;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated list
};

// Indices run from 0 to the count minus 1, but creation goes by the descriptor's id string.
// Creation returns null when it fails.
struct PluginFactory
{
    std::uint32_t (*getPluginCount) (const PluginFactory*);
    const PluginDescriptor* (*getPluginDescriptor) (const PluginFactory*, std::uint32_t index);
    const Plugin* (*createPlugin) (const PluginFactory*, const Host* host, const char* pluginId);
};

//==============================================================================
/** What the module sees of the host. */
struct Host
{
    Version clapVersion;
    // Belongs to the host, which finds its own object through it; the plug-in leaves it alone.
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*getExtension) (const Host*, const char* extensionId);
    void (*requestRestart) (const Host*);
    void (*requestProcess) (const Host*);
    // Asks for a later call of the plug-in's onMainThread, which is how work leaves the audio
    // thread.
    void (*requestCallback) (const Host*);
};

// The underlying type matches the return type of Plugin::process. Zero is the error value here, so
// success is not 0 as in many C interfaces.
enum ProcessStatus : std::int32_t
{
    processError = 0,
    processContinue = 1,
    processContinueIfNotQuiet = 2,
    processTail = 3,
    processSleep = 4
};

/** One plug-in instance as the host sees it. */
struct Plugin
{
    const PluginDescriptor* desc;
    // The plug-in's own slot: each function receives the Plugin pointer and reaches the instance
    // through this member.
    void* pluginData;
    // The calls nest: init, activate, startProcessing, any number of process calls, then
    // stopProcessing, deactivate and destroy. Setup that allocates belongs in init or activate,
    // outside the audio thread.
    bool (*init) (const Plugin*);
    void (*destroy) (const Plugin*);
    bool (*activate) (const Plugin*, double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void (*deactivate) (const Plugin*);
    bool (*startProcessing) (const Plugin*);
    void (*stopProcessing) (const Plugin*);
    void (*reset) (const Plugin*);
    std::int32_t (*process) (const Plugin*, const Process*);
    // The returned table is cast according to the id, so it must have exactly the layout defined
    // for that extension. Null means that the extension is not supported.
    const void* (*getExtension) (const Plugin*, const char* extensionId);
    void (*onMainThread) (const Plugin*);
};

//==============================================================================
// Events
constexpr std::uint16_t coreEventSpace = 0;

enum EventFlags : std::uint32_t
{
    eventIsLive = 1u << 0,
    eventDontRecord = 1u << 1
};

// These numbers have a meaning only within the core event space, so a reader checks spaceId before
// it compares the type.
enum EventType : std::uint16_t
{
    eventNoteOn = 0,
    eventNoteOff = 1,
    eventNoteChoke = 2,
    eventNoteEnd = 3,
    eventNoteExpression = 4,
    eventParamValue = 5,
    eventParamMod = 6,
    eventParamGestureBegin = 7,
    eventParamGestureEnd = 8,
    eventTransport = 9,
    eventMidi = 10,
    eventMidiSysex = 11,
    eventMidi2 = 12
};

// Each event struct starts with this header, so a pointer to it can be cast to the full event once
// space and type are known. The size lets a reader copy an event whose type it does not know.
struct EventHeader
{
    std::uint32_t size; // of the whole event, header included
    std::uint32_t time; // sample offset within the block
    std::uint16_t spaceId;
    std::uint16_t type;
    std::uint32_t flags;
};

// A value of -1 in noteId, portIndex, channel or key matches anything. The key ends at offset 42
// and the double needs a multiple of 8, so value sits at 48 and the struct takes 56 bytes.
struct EventParamValue
{
    EventHeader header;
    Id paramId;
    void* cookie;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

// A begin and an end event share this layout and bracket the value changes of one user gesture, so
// that the host can record them as one movement.
struct EventParamGesture
{
    EventHeader header;
    Id paramId;
};

using BeatTime = std::int64_t;
using SecondsTime = std::int64_t;
// Times are fixed-point integers with 31 fractional bits: 1.5 beats is stored as 3221225472.
// Divide by the factor to get beats or seconds.
constexpr double beatTimeFactor = (double) (1ll << 31);
constexpr double secondsTimeFactor = (double) (1ll << 31);

// The first four bits tell which fields of the transport hold valid data; test them before reading
// tempo, positions or time signature.
enum TransportFlags : std::uint32_t
{
    transportHasTempo = 1u << 0,
    transportHasBeatsTimeline = 1u << 1,
    transportHasSecondsTimeline = 1u << 2,
    transportHasTimeSignature = 1u << 3,
    transportIsPlaying = 1u << 4,
    transportIsRecording = 1u << 5,
    transportIsLoopActive = 1u << 6,
    transportIsWithinPreRoll = 1u << 7
};

// Four bytes of padding follow flags, because the 64-bit positions start at offset 24.
struct EventTransport
{
    EventHeader header;
    std::uint32_t flags;
    BeatTime songPositionBeats;
    SecondsTime songPositionSeconds;
    double tempo; // beats per minute
    // The change of tempo per sample, which holds until the next transport event.
    double tempoIncrement;
    BeatTime loopStartBeats;
    BeatTime loopEndBeats;
    SecondsTime loopStartSeconds;
    SecondsTime loopEndSeconds;
    BeatTime barStart;
    std::int32_t barNumber;
    std::uint16_t timeSignatureNumerator;
    std::uint16_t timeSignatureDenominator;
};

/** Events for the plug-in, sorted by time. */
struct InputEvents
{
    void* ctx;
    std::uint32_t (*size) (const InputEvents*);
    // Valid for an index below size(). The event stays the property of the list, so it is read in
    // place and not freed.
    const EventHeader* (*get) (const InputEvents*, std::uint32_t index);
};

/** Where the plug-in sends events to the host, in time order. */
struct OutputEvents
{
    void* ctx;
    // Returns false when the event was not taken, so the sender must not assume that the host has
    // seen it.
    bool (*tryPush) (const OutputEvents*, const EventHeader* event);
};

//==============================================================================
struct AudioBuffer
{
    // Holds one pointer per channel, each to framesCount samples. Which of the two arrays is used
    // depends on the sample size in force.
    float** data32;
    double** data64;
    std::uint32_t channelCount;
    std::uint32_t latency;
    // One bit per channel, lowest first: a mask of 2 says that channel 1 holds the same value
    // throughout the block.
    std::uint64_t constantMask;
};

struct Process
{
    std::int64_t steadyTime; // -1 when unknown
    std::uint32_t framesCount;
    const EventTransport* transport; // null when the host has none
    const AudioBuffer* audioInputs;
    // Not const, unlike the inputs, because the plug-in also sets the constantMask of its outputs.
    AudioBuffer* audioOutputs;
    std::uint32_t audioInputsCount;
    std::uint32_t audioOutputsCount;
    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};

//==============================================================================
// Streams, for the state extension
struct InputStream
{
    void* ctx;
    // A read may deliver less than was asked for: a request for 100 bytes can return 60 and the
    // next one 40. Callers loop until they have everything or get 0 or -1.
    std::int64_t (*read) (const InputStream*, void* buffer, std::uint64_t size); // bytes read, 0 at the end, -1 on error
};

struct OutputStream
{
    void* ctx;
    // Like a read, a write may be partial, so the caller continues from the first byte not yet
    // written.
    std::int64_t (*write) (const OutputStream*, const void* buffer, std::uint64_t size); // bytes written, -1 on error
};

//==============================================================================
// Extension: audio ports
constexpr const char* extAudioPorts = "clap.audio-ports";
constexpr const char* portMono = "mono";
constexpr const char* portStereo = "stereo";

enum AudioPortFlags : std::uint32_t
{
    audioPortIsMain = 1u << 0,
    audioPortSupports64Bits = 1u << 1,
    audioPortPrefers64Bits = 1u << 2,
    audioPortRequiresCommonSampleSize = 1u << 3
};

// The portType starts at offset 272, after 4 bytes of padding behind channelCount. The inPlacePair
// names the port of the opposite direction that may share its buffer.
struct AudioPortInfo
{
    Id id;
    char name[nameSize];
    std::uint32_t flags;
    std::uint32_t channelCount;
    const char* portType;
    Id inPlacePair;
};

struct PluginAudioPorts
{
    // Inputs and outputs are numbered separately: index 0 with isInput true is a different port
    // from index 0 with false.
    std::uint32_t (*count) (const Plugin*, bool isInput);
    bool (*get) (const Plugin*, std::uint32_t index, bool isInput, AudioPortInfo* info);
};

enum AudioPortsRescanFlags : std::uint32_t
{
    audioPortsRescanNames = 1u << 0,
    audioPortsRescanFlags = 1u << 1,
    audioPortsRescanChannelCount = 1u << 2,
    audioPortsRescanPortType = 1u << 3,
    audioPortsRescanInPlacePair = 1u << 4,
    audioPortsRescanList = 1u << 5
};

struct HostAudioPorts
{
    bool (*isRescanFlagSupported) (const Host*, std::uint32_t flag);
    void (*rescan) (const Host*, std::uint32_t flags);
};

//==============================================================================
// Extension: audio ports configurations (the channel layouts a host may choose)
constexpr const char* extAudioPortsConfig = "clap.audio-ports-config";

// When hasMainInput or hasMainOutput is false, the channel count and port type that follow it
// carry no meaning. Each bool is padded to 4 bytes ahead of its count.
struct AudioPortsConfig
{
    Id id;
    char name[nameSize];
    std::uint32_t inputPortCount;
    std::uint32_t outputPortCount;
    bool hasMainInput;
    std::uint32_t mainInputChannelCount;
    const char* mainInputPortType;
    bool hasMainOutput;
    std::uint32_t mainOutputChannelCount;
    const char* mainOutputPortType;
};

struct PluginAudioPortsConfig
{
    std::uint32_t (*count) (const Plugin*);
    bool (*get) (const Plugin*, std::uint32_t index, AudioPortsConfig* config);
    // Takes the id of a configuration, not its index, and changes the port layout, so the plug-in
    // must be deactivated at that point.
    bool (*select) (const Plugin*, Id configId);
};

struct HostAudioPortsConfig
{
    void (*rescan) (const Host*);
};

//==============================================================================
// Extension: parameters
constexpr const char* extParams = "clap.params";

// Flags combine by OR: a stepped, automatable parameter has 1 + 32 = 33. The narrower bits per
// note, key, channel or port refine the general automatable and modulatable ones.
enum ParamInfoFlags : std::uint32_t
{
    paramIsStepped = 1u << 0,
    paramIsPeriodic = 1u << 1,
    paramIsHidden = 1u << 2,
    paramIsReadonly = 1u << 3,
    paramIsBypass = 1u << 4,
    paramIsAutomatable = 1u << 5,
    paramIsAutomatablePerNoteId = 1u << 6,
    paramIsAutomatablePerKey = 1u << 7,
    paramIsAutomatablePerChannel = 1u << 8,
    paramIsAutomatablePerPort = 1u << 9,
    paramIsModulatable = 1u << 10,
    paramIsModulatablePerNoteId = 1u << 11,
    paramIsModulatablePerKey = 1u << 12,
    paramIsModulatablePerChannel = 1u << 13,
    paramIsModulatablePerPort = 1u << 14,
    paramRequiresProcess = 1u << 15
};

struct ParamInfo
{
    // Automation and saved projects refer to this id, so it has to stay the same when parameters
    // are reordered.
    Id id;
    std::uint32_t flags;
    // Handed back in parameter events, so the plug-in can reach its parameter without a lookup by
    // id.
    void* cookie;
    char name[nameSize];
    char module[pathSize];
    double minValue;
    double maxValue;
    double defaultValue;
};

struct PluginParams
{
    std::uint32_t (*count) (const Plugin*);
    // Only getInfo goes by index; the value and text functions below take the id found in the
    // ParamInfo.
    bool (*getInfo) (const Plugin*, std::uint32_t paramIndex, ParamInfo* info);
    bool (*getValue) (const Plugin*, Id paramId, double* value);
    // The capacity counts the terminating null, so at most capacity - 1 bytes of text fit.
    bool (*valueToText) (const Plugin*, Id paramId, double value, char* buffer, std::uint32_t capacity);
    bool (*textToValue) (const Plugin*, Id paramId, const char* text, double* value);
    // Exchanges parameter events without audio, for times when process does not run; the two must
    // not run at once.
    void (*flush) (const Plugin*, const InputEvents* in, const OutputEvents* out);
};

enum ParamRescanFlags : std::uint32_t
{
    paramRescanValues = 1u << 0,
    paramRescanText = 1u << 1,
    paramRescanInfo = 1u << 2,
    // Covers changes to the parameter list itself, which are allowed only while the plug-in is
    // deactivated.
    paramRescanAll = 1u << 3
};

enum ParamClearFlags : std::uint32_t
{
    paramClearAll = 1u << 0,
    paramClearAutomations = 1u << 1,
    paramClearModulations = 1u << 2
};

struct HostParams
{
    void (*rescan) (const Host*, std::uint32_t flags);
    void (*clear) (const Host*, Id paramId, std::uint32_t flags);
    void (*requestFlush) (const Host*); // any thread
};

//==============================================================================
// Extension: state
constexpr const char* extState = "clap.state";

struct PluginState
{
    // Both functions return false on failure, including a stream that reports -1 partway.
    bool (*save) (const Plugin*, const OutputStream* stream);
    bool (*load) (const Plugin*, const InputStream* stream);
};

struct HostState
{
    // Tells the host that the state differs from what it last saved.
    void (*markDirty) (const Host*);
};

//==============================================================================
// Extensions: latency and tail
constexpr const char* extLatency = "clap.latency";

struct PluginLatency
{
    std::uint32_t (*get) (const Plugin*);
};

struct HostLatency
{
    // Carries no value: the host asks for the new latency through PluginLatency::get.
    void (*changed) (const Host*);
};

constexpr const char* extTail = "clap.tail";

/** A tail of this many samples or more is infinite. */
constexpr std::uint32_t infiniteTail = 0x7fffffffu;

struct PluginTail
{
    std::uint32_t (*get) (const Plugin*);
};

struct HostTail
{
    void (*changed) (const Host*);
};

//==============================================================================
// Extension: render mode
constexpr const char* extRender = "clap.render";

enum RenderMode : std::int32_t
{
    renderRealtime = 0,
    renderOffline = 1
};

struct PluginRender
{
    bool (*hasHardRealtimeRequirement) (const Plugin*);
    // The mode arrives as a plain integer of the enum's underlying type, so the function pointer
    // keeps its C signature; false means that the mode was not accepted.
    bool (*set) (const Plugin*, std::int32_t mode);
};

//==============================================================================
// Extension: GUI (here only embedded in an X11 window)
constexpr const char* extGui = "clap.gui";
constexpr const char* windowApiX11 = "x11";

struct Window
{
    const char* api;

    // The members share one 8-byte slot and api tells which is valid. An X11 window is a number,
    // while the others are pointers.
    union
    {
        unsigned long x11;
        void* cocoa;
        void* win32;
        void* ptr;
    };
};

struct GuiResizeHints
{
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    // The ratio counts only when preserveAspectRatio is set: 16 and 9 stand for 16:9, not for
    // pixels.
    std::uint32_t aspectRatioWidth;
    std::uint32_t aspectRatioHeight;
};

struct PluginGui
{
    bool (*isApiSupported) (const Plugin*, const char* api, bool isFloating);
    bool (*getPreferredApi) (const Plugin*, const char** api, bool* isFloating);
    // Comes before the size, parent and show calls, and destroy ends what it began. An embedded
    // window also needs setParent before it can appear.
    bool (*create) (const Plugin*, const char* api, bool isFloating);
    void (*destroy) (const Plugin*);
    bool (*setScale) (const Plugin*, double scale);
    bool (*getSize) (const Plugin*, std::uint32_t* width, std::uint32_t* height);
    bool (*canResize) (const Plugin*);
    bool (*getResizeHints) (const Plugin*, GuiResizeHints* hints);
    // Width and height are input and output: the host passes a proposed size and gets back the
    // nearest one the plug-in can use, without resizing yet.
    bool (*adjustSize) (const Plugin*, std::uint32_t* width, std::uint32_t* height);
    bool (*setSize) (const Plugin*, std::uint32_t width, std::uint32_t height);
    bool (*setParent) (const Plugin*, const Window* window);
    bool (*setTransient) (const Plugin*, const Window* window);
    void (*suggestTitle) (const Plugin*, const char* title);
    bool (*show) (const Plugin*);
    bool (*hide) (const Plugin*);
};

struct HostGui
{
    void (*resizeHintsChanged) (const Host*);
    bool (*requestResize) (const Host*, std::uint32_t width, std::uint32_t height); // any thread
    bool (*requestShow) (const Host*);
    bool (*requestHide) (const Host*);
    // When wasDestroyed is true, the plug-in's window is already gone, and the host answers with
    // the GUI destroy call.
    void (*closed) (const Host*, bool wasDestroyed);
};

//==============================================================================
// Extensions: timers and file descriptors on the host's main thread
constexpr const char* extTimerSupport = "clap.timer-support";

struct PluginTimerSupport
{
    void (*onTimer) (const Plugin*, Id timerId);
};

struct HostTimerSupport
{
    // The host chooses the id and writes it through timerId; onTimer later receives it, which
    // tells several timers apart.
    bool (*registerTimer) (const Host*, std::uint32_t periodMs, Id* timerId);
    bool (*unregisterTimer) (const Host*, Id timerId);
};

constexpr const char* extPosixFdSupport = "clap.posix-fd-support";

enum PosixFdFlags : std::uint32_t
{
    fdRead = 1u << 0,
    fdWrite = 1u << 1,
    fdError = 1u << 2
};

struct PluginPosixFdSupport
{
    // The flags say which of the registered conditions occurred, and several can be set at once.
    void (*onFd) (const Plugin*, int fd, std::uint32_t flags);
};

struct HostPosixFdSupport
{
    bool (*registerFd) (const Host*, int fd, std::uint32_t flags);
    // Replaces the set of watched conditions, for example to add fdWrite only while output is
    // waiting.
    bool (*modifyFd) (const Host*, int fd, std::uint32_t flags);
    bool (*unregisterFd) (const Host*, int fd);
};
} // namespace clap

// The sizes these layouts have on 64-bit Linux: a changed member order or type shows here.
static_assert (sizeof (clap::Host) == 88 && sizeof (clap::Plugin) == 96 && sizeof (clap::PluginDescriptor) == 88);
// Process has 4 bytes of padding after framesCount, which brings its members to 64 bytes.
static_assert (sizeof (clap::Process) == 64 && sizeof (clap::AudioBuffer) == 32 && sizeof (clap::EventHeader) == 16);
static_assert (sizeof (clap::EventParamValue) == 56 && sizeof (clap::EventParamGesture) == 20 && sizeof (clap::EventTransport) == 104);
// ParamInfo adds up as 4 + 4 + 8 + 256 + 1024 + 3 * 8 = 1320, so a change to nameSize or pathSize
// stops the build here.
static_assert (sizeof (clap::ParamInfo) == 1320 && sizeof (clap::AudioPortInfo) == 288 && sizeof (clap::AudioPortsConfig) == 304);
static_assert (sizeof (clap::PluginGui) == 15 * sizeof (void*) && sizeof (clap::Window) == 16 && sizeof (clap::GuiResizeHints) == 12);
