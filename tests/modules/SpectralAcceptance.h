#pragma once

// The acceptance of a render whose arithmetic is chaotic (a change of the last bit grows to
// the level of the signal within a second), where a sample-by-sample comparison says
// nothing: a render is accepted against the kept one when its notes keep
//   - the level within 0.5 dB (RMS over the whole render),
//   - the long-term spectrum within 1 dB in every third-octave band from 20 Hz to 20 kHz
//     (Welch average of Hann windows over the held part from 0.1 s; a band both renders hold more
//     than 90 dB below their total is left out, as is a band no frequency bin falls in),
//   - the pitch within 1 cent (the strongest peak within a semitone of the note's
//     fundamental, on a zero-padded spectrum of the held part),
//   - the attack and the release within 1 ms (the times the envelope, a 20 ms RMS every
//     quarter millisecond, crosses 10, 50 and 90 % of the held level after the start, and
//     50 and 10 % after the release).
// compare() says in words what failed, empty when nothing did.

#include <string>
#include <vector>

namespace SpectralAcceptance
{
struct Render
{
    const std::vector<float>& samples;
    double rate;
    std::size_t releaseAt; // the sample the notes are released at; the held part ends there
};

std::string compare(const Render& kept, const Render& now, double fundamentalHz);

// The parts of the comparison, for tests and messages.
double levelDb(const std::vector<float>& x);
std::vector<double> thirdOctaveBandsDb(const std::vector<float>& x, std::size_t end, double rate);
double pitchHz(const std::vector<float>& x, std::size_t end, double rate, double fundamentalHz);
// Attack crossings of 10, 50 and 90 %, release crossings of 50 and 10 %, in seconds.
std::vector<double> envelopeTimes(const std::vector<float>& x, std::size_t releaseAt, double rate);
} // namespace SpectralAcceptance
