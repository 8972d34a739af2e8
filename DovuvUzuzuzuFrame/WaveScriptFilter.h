#pragma once

// Two-integrator state-variable filter in trapezoidal form whose cutoff is a note number.
// The wave script's lowpass/bandpass/highpass functions run it per sample, and the mixer
// and filter voice takes its coefficients for the low-pass in its feedback path.
//
// process() only computes coefficients; step() is the per-sample filter. Both are plain
// arithmetic and safe on the audio thread.

struct WaveScriptFilter
{
    enum Response
    {
        kLowpass = 0,
        kBandpass = 1,
        kHighpass = 2,
    };

    float s1 = 0.0f;
    float s2 = 0.0f;
    float g = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 0.0f;
    float m0 = 0.0f;
    float m1 = 0.0f;
    float m2 = 0.0f;
    float sampleRate = 44100.0f;
    float samplePeriod = 1.0f / 44100.0f;
    float pitchOffset = 12.0f;

    // Sets g from the pitch (note number) and the rate's pitch offset, then the response.
    // The gain variable receives the linear factor A = 10^(gain / 40).
    static void process(WaveScriptFilter& filter, int response, float& pitch, float& quality, float& gainDb);
    static void setResponse(WaveScriptFilter& filter, int response, float g, float quality, float A);

    // Sample rate, its period and the pitch offset -12 log2(rate / 88200).
    void setSampleRate(float rate);
    void clear() { s1 = s2 = 0.0f; }

    float step(float x)
    {
        const float u3 = x - s2;
        const float u1 = a1 * s1 + a2 * u3;
        const float u2 = s2 + a2 * s1 + a3 * u3;
        s1 = 2.0f * u1 - s1;
        s2 = 2.0f * u2 - s2;
        return m0 * x + m1 * u1 + m2 * u2;
    }
};
