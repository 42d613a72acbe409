/* aurvel-jack-probe: plays a known stereo test signal into a JACK client's inputs and records what comes
 * back from its outputs, then tells whether that audio was processed: finite, not silent, louder than
 * what went in and under full scale.
 *
 *   aurvel-jack-probe SECONDS TIMEOUT_SECONDS [MIN_GAIN_DB]
 *
 * Opens two clients, "aurvel-source" (out_1, out_2) and "aurvel-capture" (in_1, in_2), so the graph
 * runs source -> program -> capture in one cycle without a feedback edge. The caller makes the
 * connections; recording starts once all four ports are connected and half a second has passed, so
 * connection order and the program's start-up never reach the measurement. Prints "ready" when the
 * ports exist, then a line of results per channel; exits 0 when the audio passed, 1 when it did not, 2 on
 * usage or JACK errors. */

#include <jack/jack.h>

#include <math.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define CHANNELS 2

static jack_client_t* source;
static jack_client_t* capture;
static jack_port_t* sourcePorts[CHANNELS];
static jack_port_t* capturePorts[CHANNELS];

static float* sent[CHANNELS]; /* the first frames played; the signal is steady, so their level is its level */
static float* received[CHANNELS];
static size_t sentFrames, receivedFrames, wantedFrames, settleFrames, connectedFrames;
static unsigned long long noiseState = 0x2545F4914F6CDD1DULL;
static double lowState[CHANNELS];
static double phase;
static atomic_int done;
static atomic_int shutDown;
static jack_nframes_t sampleRate;

/* White noise in -1 to 1 from a fixed seed, so every run plays the same signal. */
static float nextNoise (void)
{
    noiseState ^= noiseState >> 12;
    noiseState ^= noiseState << 25;
    noiseState ^= noiseState >> 27;
    return (float) ((double) ((noiseState * 0x2545F4914F6CDD1DULL) >> 11) / 9007199254740992.0 * 2.0 - 1.0);
}

static int allConnected (void)
{
    for (int c = 0; c < CHANNELS; ++c)
        if (jack_port_connected (sourcePorts[c]) <= 0 || jack_port_connected (capturePorts[c]) <= 0)
            return 0;
    return 1;
}

/* Noise with a falling spectrum over a steady low tone, at about -26 dBFS RMS like a raw mix: enough like
 * music for the loudness, glue and limiting stages to act on it. */
static int playSource (jack_nframes_t frames, void* unused)
{
    (void) unused;
    float* out[CHANNELS];
    for (int c = 0; c < CHANNELS; ++c)
        out[c] = jack_port_get_buffer (sourcePorts[c], frames);

    const double step = 2.0 * M_PI * 55.0 / (double) sampleRate;
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        const double tone = 0.05 * sin (phase);
        phase = fmod (phase + step, 2.0 * M_PI);
        const double common = nextNoise();
        for (int c = 0; c < CHANNELS; ++c)
        {
            const double white = 0.6 * common + 0.4 * nextNoise();
            lowState[c] += 0.05 * (white - lowState[c]);
            const float sample = (float) (0.25 * lowState[c] + 0.06 * white + tone);
            out[c][i] = sample;
            if (sentFrames + i < wantedFrames)
                sent[c][sentFrames + i] = sample;
        }
    }
    sentFrames = sentFrames + frames < wantedFrames ? sentFrames + frames : wantedFrames;
    return 0;
}

static int recordCapture (jack_nframes_t frames, void* unused)
{
    (void) unused;
    if (atomic_load (&done) || !allConnected())
        return 0;

    const float* in[CHANNELS];
    for (int c = 0; c < CHANNELS; ++c)
        in[c] = jack_port_get_buffer (capturePorts[c], frames);

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        if (connectedFrames++ < settleFrames)
            continue;
        if (receivedFrames == wantedFrames)
            break;
        for (int c = 0; c < CHANNELS; ++c)
            received[c][receivedFrames] = in[c][i];
        ++receivedFrames;
    }
    if (receivedFrames == wantedFrames)
        atomic_store (&done, 1);
    return 0;
}

static void serverGone (void* unused)
{
    (void) unused;
    atomic_store (&shutDown, 1);
}

static double rmsDb (const float* samples, size_t count)
{
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += (double) samples[i] * samples[i];
    return count > 0 && sum > 0.0 ? 10.0 * log10 (sum / (double) count) : -200.0;
}

static jack_client_t* openClient (const char* name)
{
    jack_status_t status;
    jack_client_t* client = jack_client_open (name, JackNoStartServer | JackUseExactName, &status);
    if (client == NULL)
        fprintf (stderr, "aurvel-jack-probe: cannot open JACK client %s (status 0x%x)\n", name, (unsigned) status);
    return client;
}

int main (int argc, char** argv)
{
    if (argc < 3 || argc > 4)
    {
        fprintf (stderr, "usage: aurvel-jack-probe SECONDS TIMEOUT_SECONDS [MIN_GAIN_DB]\n");
        return 2;
    }
    const double seconds = atof (argv[1]), timeout = atof (argv[2]);
    const double minimumGainDb = argc == 4 ? atof (argv[3]) : 1.0;
    if (seconds <= 0.0 || timeout <= seconds)
    {
        fprintf (stderr, "aurvel-jack-probe: SECONDS must be positive and below TIMEOUT_SECONDS\n");
        return 2;
    }

    source = openClient ("aurvel-source");
    capture = openClient ("aurvel-capture");
    if (source == NULL || capture == NULL)
        return 2;

    sampleRate = jack_get_sample_rate (source);
    wantedFrames = (size_t) (seconds * sampleRate);
    settleFrames = (size_t) (0.5 * sampleRate);
    for (int c = 0; c < CHANNELS; ++c)
    {
        sent[c] = calloc (wantedFrames, sizeof (float));
        received[c] = calloc (wantedFrames, sizeof (float));
        char name[16];
        snprintf (name, sizeof name, "out_%d", c + 1);
        sourcePorts[c] = jack_port_register (source, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        snprintf (name, sizeof name, "in_%d", c + 1);
        capturePorts[c] = jack_port_register (capture, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (sent[c] == NULL || received[c] == NULL || sourcePorts[c] == NULL || capturePorts[c] == NULL)
        {
            fprintf (stderr, "aurvel-jack-probe: cannot register ports\n");
            return 2;
        }
    }
    jack_set_process_callback (source, playSource, NULL);
    jack_set_process_callback (capture, recordCapture, NULL);
    jack_on_shutdown (source, serverGone, NULL);
    jack_on_shutdown (capture, serverGone, NULL);
    if (jack_activate (source) != 0 || jack_activate (capture) != 0)
    {
        fprintf (stderr, "aurvel-jack-probe: cannot activate\n");
        return 2;
    }
    printf ("ready at %u Hz\n", (unsigned) sampleRate);
    fflush (stdout);

    const struct timespec pause = {0, 20 * 1000 * 1000};
    for (double waited = 0.0; !atomic_load (&done) && !atomic_load (&shutDown) && waited < timeout; waited += 0.02)
        nanosleep (&pause, NULL);
    const int finished = atomic_load (&done);
    jack_deactivate (capture);
    jack_deactivate (source);

    if (!finished)
    {
        printf ("aurvel-jack-probe: %s after %.1f s of %.1f s wanted\n",
                atomic_load (&shutDown) ? "the JACK server went away" : "no complete recording",
                (double) receivedFrames / sampleRate, seconds);
        jack_client_close (capture);
        jack_client_close (source);
        return 1;
    }

    int faults = 0;
    for (int c = 0; c < CHANNELS; ++c)
    {
        size_t nonFinite = 0;
        float peak = 0.0f;
        for (size_t i = 0; i < receivedFrames; ++i)
        {
            if (!isfinite (received[c][i]))
                ++nonFinite;
            else if (fabsf (received[c][i]) > peak)
                peak = fabsf (received[c][i]);
        }
        const double in = rmsDb (sent[c], wantedFrames), out = nonFinite ? NAN : rmsDb (received[c], receivedFrames);
        const double peakDb = peak > 0.0f ? 20.0 * log10 (peak) : -200.0;
        printf (
            "channel %d: source %.1f dBFS RMS, back %.1f dBFS RMS (gain %+.1f dB), peak %.1f dBFS, %zu non-finite\n",
            c + 1, in, out, out - in, peakDb, nonFinite);
        if (nonFinite > 0)
        {
            printf ("aurvel-jack-probe: channel %d carried non-finite samples\n", c + 1);
            ++faults;
        }
        else if (out < -60.0)
        {
            printf ("aurvel-jack-probe: channel %d came back silent\n", c + 1);
            ++faults;
        }
        else if (out - in < minimumGainDb)
        {
            printf ("aurvel-jack-probe: channel %d is not %.1f dB louder than its source\n", c + 1, minimumGainDb);
            ++faults;
        }
        else if (peakDb > 0.0)
        {
            printf ("aurvel-jack-probe: channel %d peaks above full scale\n", c + 1);
            ++faults;
        }
    }
    jack_client_close (capture);
    jack_client_close (source);
    return faults == 0 ? 0 : 1;
}
