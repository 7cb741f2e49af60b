// audio_output.cpp - the PortAudio output stream, the mixer with its soft clip, and the two lists of
// sound objects (see audio_output.h for the threads and locks).
//
// Index:
//   [lists and reaping]
//   [mixer]
//   [stream]
#include "audio_output.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>
#include <pthread.h>

#include <cstdarg>
#include <cstdio>

#include "audio_objects.h"
#include "debug_log.h"

std::atomic<int32_t> audio_enabled{0};
std::atomic<int32_t> audio_starting{0};

static PaStream *audio_stream;

// Constant-initialised and never destroyed: the callback may still run while the process ends.
static pthread_mutex_t active_audio_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_mutex_t finished_audio_mutex = PTHREAD_MUTEX_INITIALIZER;
// The objects playing and those done playing: owned lists, freed by reap_audio_objects.
static xirr_audio_object *active_audio_objects;
static xirr_audio_object *finished_audio_objects;

// ---- [lists and reaping] ------------------------------------------------------------------------

void delete_audio_object_list(xirr_audio_object **list)
{
    if (!list) return;
    while (*list) {
        xirr_audio_object *o = *list;
        *list = o->next;
        delete o;
    }
}

void reap_audio_objects()
{
    if (!audio_enabled.load()) {
        // Output is off: no mixer runs, so the active objects can go too. Unlink under the lock, delete
        // outside it.
        pthread_mutex_lock(&active_audio_mutex);
        xirr_audio_object *active = active_audio_objects;
        active_audio_objects = nullptr;
        pthread_mutex_unlock(&active_audio_mutex);
        delete_audio_object_list(&active);
    }
    pthread_mutex_lock(&finished_audio_mutex);
    xirr_audio_object *finished = finished_audio_objects;
    finished_audio_objects = nullptr;
    pthread_mutex_unlock(&finished_audio_mutex);
    delete_audio_object_list(&finished);
}

void add_audio_object(xirr_audio_object *object)
{
    if (!object) return;
    pthread_mutex_lock(&active_audio_mutex);
    object->next = active_audio_objects;
    active_audio_objects = object;
    pthread_mutex_unlock(&active_audio_mutex);
    reap_audio_objects();
}

static int32_t count_list(pthread_mutex_t *mutex, xirr_audio_object *const *list)
{
    int32_t n = 0;
    pthread_mutex_lock(mutex);
    for (const xirr_audio_object *o = *list; o; o = o->next) n++;
    pthread_mutex_unlock(mutex);
    return n;
}

int32_t xirr_audio_stream_is_open() { return audio_stream != nullptr; }
int32_t xirr_audio_active_object_count() { return count_list(&active_audio_mutex, &active_audio_objects); }
int32_t xirr_audio_finished_object_count() { return count_list(&finished_audio_mutex, &finished_audio_objects); }

// ---- [mixer] ------------------------------------------------------------------------------------

// Each segment halves the slope of the one before; the positive side reaches 32767 at 262143, the
// negative side -32767 at -262143 (its last constant is -24575, not -24576).
int32_t xirr_audio_soft_clip(int32_t x)
{
    if (x >= 0) {
        if (x < 16384) return x;
        if (x < 32768) return (x >> 2) + 12288;
        if (x < 65536) return (x >> 3) + 16384;
        if (x < 131072) return (x >> 4) + 20480;
        if (x < 262144) return (x >> 5) + 24576;
        return 32767;
    }
    if (x > -16384) return x;
    if (x > -32768) return (x >> 2) - 12288;
    if (x > -65536) return (x >> 3) - 16384;
    if (x > -131072) return (x >> 4) - 20480;
    if (x > -262144) return (x >> 5) - 24575;
    return -32767;
}

// Hot path: 44100 calls a second, one lock each, integer additions only, nothing allocated or freed.
void mix_audio_sample(int16_t *left, int16_t *right)
{
    pthread_mutex_lock(&active_audio_mutex);
    if (!active_audio_objects) {
        pthread_mutex_unlock(&active_audio_mutex);
        *left = 0;
        *right = 0;
        return;
    }
    // A sum of more than 65536 objects at full scale could pass 32 bits: accumulate in 64 and saturate.
    int64_t sum_left = 0, sum_right = 0;
    xirr_audio_object **link = &active_audio_objects;
    while (*link) {
        xirr_audio_object *o = *link;
        xirr_audio_object *following = o->next;
        int16_t l = 0, r = 0;
        if (o->get_sample(&l, &r)) {
            sum_left += l;
            sum_right += r;
            link = &o->next;
        } else {
            *link = following;
            pthread_mutex_lock(&finished_audio_mutex);
            o->next = finished_audio_objects;
            finished_audio_objects = o;
            pthread_mutex_unlock(&finished_audio_mutex);
        }
    }
    pthread_mutex_unlock(&active_audio_mutex);
    if (sum_left > INT32_MAX) sum_left = INT32_MAX;
    if (sum_left < INT32_MIN) sum_left = INT32_MIN;
    if (sum_right > INT32_MAX) sum_right = INT32_MAX;
    if (sum_right < INT32_MIN) sum_right = INT32_MIN;
    *left = (int16_t)xirr_audio_soft_clip((int32_t)sum_left);
    *right = (int16_t)xirr_audio_soft_clip((int32_t)sum_right);
}

int xirr_audio_fill_buffer(int16_t *out, unsigned long frame_count)
{
    for (unsigned long i = 0; i < frame_count; i++) mix_audio_sample(&out[2 * i], &out[2 * i + 1]);
    audio_starting.store(0);
    return audio_enabled.load() ? 1 : 0;
}

// ---- [stream] -----------------------------------------------------------------------------------

static int audio_stream_callback(const void *input, void *output, unsigned long frame_count,
                                 const PaStreamCallbackTimeInfo *time_info, PaStreamCallbackFlags status,
                                 void *user)
{
    return xirr_audio_fill_buffer((int16_t *)output, frame_count) ? paContinue : paComplete;
}

// Why the last start failed, in words for the player; empty after a start that worked.
static char start_failure[160];

static void set_start_failure(const char *why) { snprintf(start_failure, sizeof start_failure, "%s", why); }

const char *xirr_audio_start_failure() { return start_failure; }

static void log_pa_error(const char *function, const char *what, PaError code)
{
    XIRR_LOG(2, "Error in %s(), '%s' - err code %d '%s'.\n", function, what, (int)code, Pa_GetErrorText(code));
    snprintf(start_failure, sizeof start_failure, "%s: %s", what, Pa_GetErrorText(code));
}

// The audio libraries under PortAudio print to the terminal while they probe for devices: ALSA a line for
// every device name that does not exist on this machine (about sixty without a sound card), JACK a few
// for the server that is not running. None of it is for the player; it goes to the debug log instead.
// Both handlers may be called on any thread; the debug log takes lines from any thread.
[[gnu::format(printf, 5, 6)]] static void alsa_message_to_log(const char *file, int line, const char *function,
                                                              int err, const char *format, ...)
{
    if (xirr_debug_level.load(std::memory_order_relaxed) < 2) return;  // style: level guard (formats the library's text)
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);  // the library's own format, never outside text
    va_end(args);
    XIRR_LOG(2, "ALSA: %s:%d (%s) %s%s%s\n", file ? file : "?", line, function ? function : "?", text,
             err ? ": " : "", err ? snd_strerror(err) : "");
}

static void jack_message_to_log(const char *message) { XIRR_LOG(2, "JACK: %s\n", message ? message : ""); }

static void quiet_audio_libraries()
{
    static int done;
    if (done) return;
    done = 1;
    snd_lib_error_set_handler(alsa_message_to_log);
    jack_set_error_function(jack_message_to_log);
    jack_set_info_function(jack_message_to_log);
}

// Steps 4 to 9 of a start; 1 when the stream runs. On 0 the library is still initialised when it was.
static int start_audio_internal(int *initialised)
{
    quiet_audio_libraries();
    PaError err = Pa_Initialize();
    if (err != paNoError) {
        log_pa_error("start_audio_internal", "unable to initialize", err);
        return 0;
    }
    *initialised = 1;
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) {
        XIRR_LOG(2, "Error in %s() - %s.\n", "start_audio_internal", "no device available");
        set_start_failure("no audio output device was found");
        return 0;
    }
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    if (!info) {
        XIRR_LOG(2, "Error in %s() - %s.\n", "start_audio_internal", "bad device index");
        set_start_failure("the default audio device could not be asked about");
        return 0;
    }
    PaStreamParameters parameters;
    parameters.device = device;
    parameters.channelCount = XIRR_AUDIO_CHANNELS;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = info->defaultLowOutputLatency;
    parameters.hostApiSpecificStreamInfo = nullptr;
    XIRR_LOG(2, "Requested output latency = %.4f seconds.\n", parameters.suggestedLatency);
    XIRR_LOG(2, "%d frames per buffer.\n", XIRR_AUDIO_FRAMES_PER_BUFFER);
    err = Pa_OpenStream(&audio_stream, nullptr, &parameters, (double)XIRR_AUDIO_RATE, XIRR_AUDIO_FRAMES_PER_BUFFER,
                        paClipOff | paDitherOff, audio_stream_callback, nullptr);
    if (err != paNoError) {
        audio_stream = nullptr;
        log_pa_error("start_audio_internal", "unable to open stream", err);
        return 0;
    }
    err = Pa_StartStream(audio_stream);
    if (err != paNoError) {
        log_pa_error("start_audio_internal", "unable to start stream", err);
        Pa_CloseStream(audio_stream);
        audio_stream = nullptr;
        return 0;
    }
    return 1;
}

int start_audio()
{
    if (audio_starting.load()) {
        XIRR_LOG(2, "Error in start_audio(), startup already in progress.\n");
        return 0;
    }
    if (audio_enabled.load()) {
        XIRR_LOG(2, "Error in start_audio(), audio already enabled.\n");
        return 0;
    }
    reap_audio_objects();
    audio_enabled.store(1);
    start_failure[0] = 0;
    int initialised = 0;
    if (start_audio_internal(&initialised)) {
        audio_starting.store(1);
        return 1;
    }
    // The stream (if it was opened) is closed already; each Pa_Initialize that worked is matched.
    if (initialised) Pa_Terminate();
    audio_starting.store(0);
    audio_enabled.store(0);
    audio_stream = nullptr;
    return 0;
}

void stop_audio()
{
    if (!audio_enabled.load()) {
        XIRR_LOG(2, "Error in stop_audio(), audio not enabled.\n");
        return;
    }
    audio_enabled.store(0);
    release_audio();
    reap_audio_objects();
}

void release_audio()
{
    if (!audio_stream) return;
    PaError err = Pa_StopStream(audio_stream);
    if (err != paNoError) {
        log_pa_error("release_audio", "unable to stop stream", err);
    } else {
        err = Pa_CloseStream(audio_stream);
        if (err != paNoError) log_pa_error("release_audio", "unable to close stream", err);
    }
    audio_stream = nullptr;
    Pa_Terminate();
    // No callback can come any more to clear it: a stream closed before its first callback must not
    // refuse every later start for the rest of the run.
    audio_starting.store(0);
}
