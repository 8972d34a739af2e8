/*
 * Runs a plug-in through a series of checks on audio output, saved states, parameter texts, note
 * handling and activation, and gathers the failures in one list. validate drives them in a fixed
 * order, and a failed check does not stop those after it. The checks here make their own
 * instances, so nothing a plug-in instance holds passes from one check to the next. What they do
 * share is the Host, the failure list behind Check, and one random generator whose draws depend on
 * those made before. An instance is created and initialised, given a state if the check needs one,
 * then activated and started before it processes; its left and right gather the output that is
 * judged.
 */
#include "tools/clap_host/ClapValidator.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "tools/clap_host/ClapConformance.h"

namespace clap_test_host
{
// An empty vector counts as finite, so this alone does not show that anything was rendered.
bool allFinite(const std::vector<float>& s)
{
    return std::all_of(s.begin(), s.end(), [](float x) { return std::isfinite(x); });
}

// Returns 0 for an empty vector. A NaN sample leaves p as it was, because std::max keeps its first
// argument when the comparison is false; a caller that must notice NaN has to ask allFinite as
// well.
double peak(const std::vector<float>& s)
{
    double p = 0.0;
    for (float x : s)
        p = std::max(p, static_cast<double>(std::fabs(x)));
    return p;
}

// Places notes by their sample index in the whole phrase, so the same notes fall on the same
// samples whatever blockSize is. At 48000 Hz step is 12000 and hold 9600: notes start at 0, 12000,
// 24000 and end at 9600, 21600, 33600. The rate must be at least 4, or step is 0 and the division
// by it is undefined, and blockSize must be above 0 for the loop to advance.
void renderPhrase(Instance& instance, double rate, std::uint32_t frames, std::uint32_t blockSize,
                  const std::vector<std::pair<clap_id, double>>& atStart)
{
    // An arpeggio up and down, round again for as long as the phrase lasts: each note a
    // quarter of a second, released after a fifth.
    static constexpr std::int16_t kKeys[] = {57, 60, 64, 69, 72, 69, 64, 60};
    const std::uint32_t step = static_cast<std::uint32_t>(rate / 4.0);
    const std::uint32_t hold = static_cast<std::uint32_t>(rate / 5.0);
    EventList events;
    for (std::uint32_t at = 0; at < frames; at += blockSize)
    {
        // The last block is cut to what is left: 24000 frames in blocks of 512 end with one of
        // 448.
        const std::uint32_t n = std::min(blockSize, frames - at);
        events.clear();
        // These go into the list before the note-on of sample 0, so the first note is preceded by
        // the values it should start with.
        if (at == 0)
            for (const auto& [id, value] : atStart)
                events.paramValue(0, id, value);
        for (std::uint32_t i = at; i < at + n; ++i)
        {
            const std::uint32_t k = i / step;
            const std::int16_t key = kKeys[k % std::size(kKeys)];
            // The running number k serves as note id, since keys such as 60 and 64 come twice in
            // the pattern. hold is shorter than step, so a note's end still falls within its own
            // k: sample 21600 gives k 1 and remainder 9600, the end of the note begun at 12000.
            if (i % step == 0) events.noteOn(i - at, key, 0.8, 0, static_cast<std::int32_t>(k));
            if (i % step == hold) events.noteOff(i - at, key, 0, static_cast<std::int32_t>(k));
        }
        instance.process(n, &events);
    }
}

namespace
{
// Keeps a reference to the caller's list, so the list must outlive it. Helpers that take a Check
// need no result of their own and can go on after a failure.
struct Check
{
    std::vector<std::string>& failures;
    void expect(bool ok, const std::string& what)
    {
        if (!ok) failures.push_back(what);
    }
};

// Brings a new instance to the point where process may be called. The steps stop at the first that
// fails, and the caller learns only that one did, not which.
bool start(Instance& i, double rate, std::uint32_t maxFrames)
{
    return i.created() && i.init() && i.activate(rate, 1, maxFrames) && i.startProcessing();
}

// Cut, damaged and random states are refused, and the instance's next save equals its
// save before each of them: a refused state changes nothing.
void checkStatesThatCannotBeReadWhole(Instance& i, std::mt19937& rng, Check& check)
{
    std::vector<std::uint8_t> good;
    // The cuts below only make sense on a state clearly longer than the 10-byte prefix.
    if (!i.saveState(good) || good.size() < 100)
    {
        check.expect(false, "state save failed before the refused-state check");
        return;
    }
    using Bytes = std::vector<std::uint8_t>;
    // The length is clamped to the state's size, so a position computed past the end gives the
    // whole state and no read outside it.
    const auto prefix = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + std::min(n, good.size())); };
    // The text ends at its first zero byte; the chunk's checksum follows its last '='.
    const std::size_t textEnd = static_cast<std::size_t>(std::find(good.begin(), good.end(), 0) - good.begin());
    Bytes damaged = good;
    // Searches backwards from the last text byte, skipping whatever follows the first zero byte,
    // so an '=' in binary data is not mistaken for the one in the text.
    const auto sum = std::find(damaged.rbegin() + static_cast<std::ptrdiff_t>(good.size() - textEnd),
                               damaged.rend(), '=');
    // rbegin is excluded because an '=' as the very last byte has nothing after it to change.
    if (sum != damaged.rend() && sum != damaged.rbegin())
    {
        // The base of a reverse iterator points one element further on, so this is the byte just
        // after the '='.
        std::uint8_t& digit = *(sum.base());
        // Picks a byte that is sure to differ: '1' becomes '2', anything else becomes '1'.
        digit = digit == '1' ? '2' : '1';
    }
    Bytes randomText(1 << 20);
    static constexpr char kAlphabet[] = "abc XYZ=019.#\n";
    // The - 1 leaves out the literal's closing zero, so the noise holds no zero byte that would
    // end the text early.
    for (auto& c : randomText)
        c = static_cast<std::uint8_t>(kAlphabet[rng() % (sizeof kAlphabet - 1)]);
    const std::size_t headerEnd = static_cast<std::size_t>(std::find(good.begin(), good.end(), '\n') - good.begin()) + 1;
    // Cut just after a settings line: the text reads as a shorter state, so only the missing
    // chunk section can tell it from a whole one.
    const auto lineEnd = std::find(good.rbegin() + static_cast<std::ptrdiff_t>(good.size() - textEnd / 2), good.rend(), '\n');
    // The distance to rend is the index plus one, so the newline itself is kept: with textEnd 1000
    // the search starts at byte 499, and a newline found at 480 gives a cut of 481 bytes.
    const std::size_t halfAtLineEnd = static_cast<std::size_t>(good.rend() - lineEnd);
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a 10-byte prefix", prefix(10)},
        {"the header line alone", prefix(headerEnd)},
        {"half a state", prefix(textEnd / 2)},
        {"half a state cut at a line end", prefix(halfAtLineEnd)},
        {"1 MB of random text", randomText},
        {"a state whose chunk fails its checksum", damaged},
    };
    // The cases run one after another on the same instance, and each is compared with the first
    // save. Something left behind by one case therefore shows in the later ones too.
    for (const auto& c : cases)
    {
        check.expect(!i.loadState(c.bytes), std::string(c.what) + " was accepted as state");
        Bytes after;
        // Compares bytes, which relies on the plug-in saving an unchanged state the same way each
        // time.
        check.expect(i.saveState(after) && after == good,
                     std::string("the instance changed after refusing ") + c.what);
    }
}

// A value the plug-in gives no text for: the host would show nothing for it.
std::string noTextFailure(const clap_param_info_t& p, double v)
{
    return std::string("parameter '") + p.name + "': " + std::to_string(v) + " has no text";
}

// Every list entry's text reads back to that entry, and a sweep of each continuous range
// reads back within half a step: half the stretch of values that show the text (a
// rounded number, a morph's marker), and half a step of a hundred-step sweep of the
// range. What a host shows is what it sets.
void checkValueTextValueRoundTrips(PluginLibrary& library, Host& host, const char* pluginId, Check& check)
{
    Instance i(library, host, pluginId);
    if (!i.created() || !i.init()) return check.expect(false, "could not create for the value text check");
    const auto* params = i.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    // Without the extension the count is 0, so the loop below never runs and the lambdas never
    // touch the null pointer.
    const std::uint32_t count = params ? params->count(i.get()) : 0;
    constexpr int kGrid = 2048;     // where the stretches are measured
    // 2048 divides by 16, so the sweep includes both ends of the range: 129 values for each
    // continuous parameter.
    constexpr int kSweepEvery = 16; // grid points between two swept values
    int wrong = 0;
    // The first ten wrong values get a line each; wrong goes on counting for the total at the end.
    const auto report = [&](const clap_param_info_t& p, double v, const char* text, bool read, double back)
    {
        if (++wrong <= 10)
            check.expect(false, std::string("parameter '") + p.name + "': " + std::to_string(v) + " -> '" +
                                    text + (read ? "' -> " + std::to_string(back) : "' does not read back"));
    };
    const auto noText = [&](const clap_param_info_t& p, double v)
    {
        if (++wrong <= 10) check.expect(false, noTextFailure(p, v));
    };
    for (std::uint32_t k = 0; k < count; ++k)
    {
        clap_param_info_t p{};
        params->get_info(i.get(), k, &p);
        const auto textOf = [&](double v)
        {
            char text[256] = {};
            return params->value_to_text(i.get(), p.id, v, text, sizeof text) ? std::string(text)
                                                                              : std::string();
        };
        const auto readBack = [&](const std::string& text, double& back)
        { return params->text_to_value(i.get(), p.id, text.c_str(), &back); };
        if (p.flags & CLAP_PARAM_IS_STEPPED)
        {
            // Entries lie 1.0 apart, and whole numbers of this size are exact in a double, so the
            // value read back can be compared with != below. A range of 0 to 3 tests 0, 1, 2 and
            // 3.
            for (double v = p.min_value; v <= p.max_value; v += 1.0)
            {
                const std::string text = textOf(v);
                double back = 0.0;
                if (text.empty())
                {
                    noText(p, v);
                    continue;
                }
                const bool read = readBack(text, back);
                if (!read || back != v) report(p, v, text.c_str(), read, back);
            }
            continue;
        }
        const double range = p.max_value - p.min_value;
        // All texts are fetched before any is judged, because the stretch around a swept point is
        // found by looking at its neighbours on both sides.
        std::vector<std::string> grid(kGrid + 1);
        for (int g = 0; g <= kGrid; ++g)
            grid[static_cast<std::size_t>(g)] = textOf(p.min_value + range * g / kGrid);
        for (int g = 0; g <= kGrid; g += kSweepEvery)
        {
            const std::string& text = grid[static_cast<std::size_t>(g)];
            if (text.empty())
            {
                noText(p, p.min_value + range * g / kGrid);
                continue;
            }
            // Grows a and b outwards to the first and last grid point of the unbroken run that
            // shows the same text as g.
            int a = g, b = g;
            while (a > 0 && grid[static_cast<std::size_t>(a - 1)] == text)
                --a;
            while (b < kGrid && grid[static_cast<std::size_t>(b + 1)] == text)
                ++b;
            const double v = p.min_value + range * g / kGrid;
            // For a range of 0 to 1 shown with two decimals, g 1024 is 0.5 and "0.50" covers the
            // points 1014 to 1034. That is 21 points, so half the stretch is about 0.0051.
            const double halfStretch = 0.5 * (b - a + 1) * std::fabs(range) / kGrid;
            double back = 0.0;
            const bool read = readBack(text, back);
            const double error = std::fabs(back - v);
            // One grid step is added because the true ends of a stretch lie between grid points.
            // The second limit holds however long the stretch is: over a range of 0 to 1000 the
            // value may come back at most 5 away.
            const bool near = error <= halfStretch + std::fabs(range) / kGrid && error <= 0.005 * std::fabs(range);
            if (!read || !near)
                report(p, v, text.c_str(), read, back);
        }
    }
    if (wrong > 10)
        check.expect(false, std::to_string(wrong) + " values in all do not come back from their text");
}

// A rate is either refused or runs: one note started in the first or the second block
// after activation peaks within 6 dB of its peak at 48 kHz. The rates below 5 kHz
// include the one a common VST3 validator uses.
void checkRatesAreRefusedOrRunFromTheFirstBlock(PluginLibrary& library, Host& host, const char* pluginId,
                                                Check& check)
{
    // The peak of a third of a second; a negative value when the rate is refused.
    const auto notePeak = [&](double rate, int startBlock)
    {
        Instance i(library, host, pluginId);
        // A failure at any step of the start counts as a refusal, marked by -1, which no real peak
        // can be.
        if (!start(i, rate, 256)) return -1.0;
        EventList events;
        // The 2 extra blocks make sure that block 1 exists even at 1 Hz, where the division gives
        // 0. At 48000 Hz this is 64 blocks, or 16384 samples.
        const int blocks = static_cast<int>(rate / 3.0 / 256.0) + 2;
        for (int b = 0; b < blocks; ++b)
        {
            events.clear();
            if (b == startBlock) events.noteOn(17, 60, 0.8);
            i.process(256, &events);
        }
        // peak would pass over NaN, so bad output is turned into infinity here. The decibel value
        // is then not finite either, and the caller reports it.
        if (!allFinite(i.left) || !allFinite(i.right)) return static_cast<double>(INFINITY);
        return std::max(peak(i.left), peak(i.right));
    };
    static constexpr double kRates[] = {1.0,   1234.5678, 2000,  4000,  4900,   8000,  11025,
                                        22050, 44100,     88200, 96000, 176400, 192000};
    for (const int startBlock : {0, 1})
    {
        // Measured anew for each start block, so a note is compared with one that began in the
        // same block.
        const double reference = notePeak(48000.0, startBlock);
        // Catches a silent note and the -1 of a refused 48000 Hz alike; without a usable reference
        // the ratios below mean nothing.
        if (!(reference > 1e-3))
        {
            check.expect(false, "no note at 48000 Hz for the rate check");
            continue;
        }
        for (const double rate : kRates)
        {
            const double p = notePeak(rate, startBlock);
            if (p < 0.0) continue;
            // With a reference of 0.2, a peak of 0.3 is 3.5 dB up and passes, while 0.08 is 8 dB
            // down and fails. A silent note gives minus infinity, which the isfinite test rejects.
            const double db = 20.0 * std::log10(p / reference);
            check.expect(std::isfinite(db) && std::fabs(db) <= 6.0,
                         "a note in block " + std::to_string(startBlock) + " at " + std::to_string(rate) +
                             " Hz peaks " + std::to_string(db) + " dB from its peak at 48000 Hz");
        }
    }
}
} // namespace

std::vector<std::string> validate(PluginLibrary& library, const char* pluginId,
                                  const ValidatorOptions& options)
{
    std::vector<std::string> failures;
    Check check{failures};
    // One generator serves all random checks in turn, so a draw added or removed in one of them
    // changes the values of those that follow. The standard does not fix how its distributions and
    // std::shuffle use the draws, so a seed repeats a run only with the same standard library.
    std::mt19937 rng(options.seed);
    Host host;

    // Random block sizes at random sample rates render finite output.
    {
        static constexpr double kRates[] = {22050, 44100, 48000, 88200, 96000, 176400, 192000};
        for (double rate : kRates)
        {
            Instance i(library, host, pluginId);
            // The 2048 must not be less than the upper bound of size below, since no block may
            // exceed the maximum given at activation.
            if (!start(i, rate, 2048))
            {
                check.expect(false, "could not start at " + std::to_string(rate) + " Hz");
                continue;
            }
            std::uniform_int_distribution<std::uint32_t> size(1, 2048);
            EventList events;
            for (std::uint32_t b = 0; b < options.blocks; ++b)
            {
                const std::uint32_t n = size(rng);
                events.clear();
                // A note starts in the middle of every fourth block and is released at the first
                // sample two blocks later. The b - 2 leads back to its key: block 4 starts key 52
                // and block 6 ends key 52.
                if (b % 4 == 0) events.noteOn(n / 2, static_cast<std::int16_t>(48 + b % 24), 0.7);
                if (b % 4 == 2) events.noteOff(0, static_cast<std::int16_t>(48 + (b - 2) % 24));
                // The number after "block" in the message is the block's size, not its place in
                // the sequence.
                if (i.process(n, &events) != CLAP_PROCESS_CONTINUE)
                    check.expect(false, "process failed at " + std::to_string(rate) + " Hz, block " +
                                            std::to_string(n));
            }
            check.expect(allFinite(i.left) && allFinite(i.right),
                         "non-finite output at " + std::to_string(rate) + " Hz");
        }
    }

    // Every parameter set to random values every block still renders finite output.
    {
        Instance i(library, host, pluginId);
        if (start(i, 48000, 1024))
        {
            const auto* params = i.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
            const std::uint32_t count = params ? params->count(i.get()) : 0;
            check.expect(count > 0, "the plug-in publishes no parameters");
            std::vector<clap_param_info_t> infos(count);
            for (std::uint32_t k = 0; k < count; ++k)
                params->get_info(i.get(), k, &infos[k]);
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            EventList events;
            for (std::uint32_t b = 0; b < options.blocks; ++b)
            {
                events.clear();
                if (b == 0) events.noteOn(0, 60, 0.9);
                // Stepped parameters get values between their entries here, as nothing is rounded;
                // the plug-in has to cope with those as well.
                for (const clap_param_info_t& p : infos)
                    if (p.flags & CLAP_PARAM_IS_AUTOMATABLE)
                        events.paramValue(0, p.id, p.min_value + unit(rng) * (p.max_value - p.min_value));
                i.process(256, &events);
            }
            check.expect(allFinite(i.left) && allFinite(i.right),
                         "non-finite output under random parameters");
        }
        else
            check.expect(false, "could not start for the parameter check");
    }

    // A saved state restores into a fresh instance that renders the same samples.
    {
        Instance a(library, host, pluginId);
        Instance b(library, host, pluginId);
        // Only a is started here. b stays inactive until it has loaded the state, so it starts up
        // with the restored values.
        if (start(a, 48000, 512) && b.created() && b.init())
        {
            std::vector<std::uint8_t> state;
            // Saved before a renders anything, so both instances play the phrase from the same
            // point.
            check.expect(a.saveState(state, 7), "state save failed");
            check.expect(b.loadState(state, 13), "state load into a fresh instance failed");
            check.expect(b.activate(48000, 1, 512) && b.startProcessing(), "restored instance did not start");
            renderPhrase(a, 48000, 24000, 512);
            renderPhrase(b, 48000, 24000, 512);
            // The samples must be equal, not just close, so a plug-in whose sound varies from run
            // to run fails here.
            check.expect(a.left == b.left && a.right == b.right,
                         "restored instance renders different samples");
            std::vector<std::uint8_t> again;
            // b has played the phrase by now, so this also shows that rendering does not alter
            // what is saved.
            b.saveState(again);
            check.expect(again == state, "the restored state saves different bytes");
        }
        else
            check.expect(false, "could not start for the state check");
    }

    // Every parameter's texts read back: value -> text -> value shows the same text, and a
    // text that is no value is refused.
    {
        Instance i(library, host, pluginId);
        if (i.created() && i.init())
        {
            const auto* params = i.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
            const std::uint32_t count = params ? params->count(i.get()) : 0;
            int wrong = 0;
            for (std::uint32_t k = 0; k < count; ++k)
            {
                clap_param_info_t p{};
                params->get_info(i.get(), k, &p);
                std::vector<double> values{p.min_value, p.max_value, p.default_value};
                // Both ends are in the list already, so the loop fills in what lies between them,
                // up to 200 values in all. Other parameters get the 15 inner points that split the
                // range into sixteenths.
                if (p.flags & CLAP_PARAM_IS_STEPPED)
                    for (double v = p.min_value + 1; v < p.max_value && values.size() < 200; v += 1)
                        values.push_back(v);
                else
                    for (int s = 1; s < 16; ++s)
                        values.push_back(p.min_value + (p.max_value - p.min_value) * s / 16.0);
                for (const double v : values)
                {
                    char text[256] = {}, again[256] = {};
                    double back = 0.0;
                    if (!params->value_to_text(i.get(), p.id, v, text, sizeof text) || !text[0])
                    {
                        if (++wrong <= 10) check.expect(false, noTextFailure(p, v));
                        continue;
                    }
                    const bool read = params->text_to_value(i.get(), p.id, text, &back);
                    if (read) params->value_to_text(i.get(), p.id, back, again, sizeof again);
                    // Texts are compared, not values, so rounding is allowed: 0.123 shown as
                    // "0.12" may read back as 0.12, which shows "0.12" again. How far the value
                    // may move is judged in checkValueTextValueRoundTrips. The count goes up only
                    // on a failure, because && skips it otherwise.
                    if ((!read || std::string(text) != again) && ++wrong <= 10)
                        check.expect(false, std::string("parameter '") + p.name + "': text '" + text + "' of " +
                                                std::to_string(v) +
                                                (read ? " reads back as '" + std::string(again) + "'"
                                                      : " does not read back"));
                }
                double ignored = 0.0;
                if (params->text_to_value(i.get(), p.id, "no value here", &ignored) && ++wrong <= 10)
                    check.expect(false, std::string("parameter '") + p.name + "' accepted 'no value here'");
            }
            if (wrong > 10)
                check.expect(false, std::to_string(wrong) + " parameter texts in all do not read back");
        }
    }

    // Every automatable parameter comes back from a state after random edits, applied in
    // a random order over random blocks, into a fresh instance.
    {
        Instance a(library, host, pluginId);
        Instance b(library, host, pluginId);
        if (start(a, 48000, 512) && b.created() && b.init())
        {
            const auto* params = a.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
            std::vector<clap_param_info_t> infos(params ? params->count(a.get()) : 0);
            for (std::uint32_t k = 0; k < infos.size(); ++k)
                params->get_info(a.get(), k, &infos[k]);
            // Read-only parameters are left out because a host cannot set them.
            std::erase_if(infos, [](const clap_param_info_t& p) {
                return !(p.flags & CLAP_PARAM_IS_AUTOMATABLE) || (p.flags & CLAP_PARAM_IS_READONLY);
            });
            std::shuffle(infos.begin(), infos.end(), rng);
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            EventList events;
            // k moves on in the inner loop, by the 1 to 64 parameters of each block, so each
            // parameter is set exactly once.
            for (std::size_t k = 0; k < infos.size();)
            {
                events.clear();
                const std::size_t n = std::min<std::size_t>(1 + rng() % 64, infos.size() - k);
                for (std::size_t j = 0; j < n; ++j, ++k)
                {
                    const clap_param_info_t& p = infos[k];
                    double v = p.min_value + unit(rng) * (p.max_value - p.min_value);
                    // A stepped parameter is given a whole number, so the comparison below is not
                    // about how a fraction is rounded.
                    if (p.flags & CLAP_PARAM_IS_STEPPED) v = std::round(v);
                    // Using j as the time keeps the events in ascending order, one sample apart.
                    // The last is at 63 at most, inside the block of 256.
                    events.paramValue(static_cast<std::uint32_t>(j), p.id, v);
                }
                a.process(256, &events);
            }
            std::vector<std::uint8_t> state;
            check.expect(a.saveState(state), "state save after random edits failed");
            check.expect(b.loadState(state), "state after random edits was refused");
            const auto* paramsB = b.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
            int wrong = 0;
            for (const clap_param_info_t& p : infos)
            {
                double va = 0.0, vb = 0.0;
                // Compares what the two instances report, not the value that was sent, so a
                // plug-in may adjust a value as long as the state carries the adjusted one.
                params->get_value(a.get(), p.id, &va);
                if (paramsB) paramsB->get_value(b.get(), p.id, &vb);
                // The tolerance grows with the range: 0.000001 for 0 to 1, about 0.02 for 20 to
                // 20000. Five differences at most are listed, and no total follows.
                if (std::fabs(va - vb) > 1e-6 * std::max(1.0, p.max_value - p.min_value) && ++wrong <= 5)
                    check.expect(false, std::string("parameter '") + p.name + "' saved as " + std::to_string(va) +
                                            " restored as " + std::to_string(vb));
            }
        }
        else
            check.expect(false, "could not start for the parameter restore check");
    }

    // Garbage and empty states are refused, and the instance still renders.
    {
        Instance i(library, host, pluginId);
        if (i.created() && i.init())
        {
            std::vector<std::uint8_t> junk(1 << 20);
            for (auto& x : junk)
                x = static_cast<std::uint8_t>(rng());
            check.expect(!i.loadState(junk), "1 MB of random bytes was accepted as state");
            check.expect(!i.loadState({}), "an empty state was accepted");
            // Runs before activation and on the instance that has just refused the junk, so the
            // start and the block below come after every refusal.
            checkStatesThatCannotBeReadWhole(i, rng, check);
            check.expect(i.activate(48000, 1, 512) && i.startProcessing(),
                         "could not start after refused states");
            i.process(512);
            check.expect(allFinite(i.left), "non-finite output after refused states");
        }
    }

    // A note-off names its note by id whatever key it gives, the key decides without an
    // id, and a note-on stamped past its block sounds before the next block's note-off:
    // every note ends (the last second after the release is silent).
    {
        // An id of -1 means that none is given. In the last case the note-on is stamped 300 in a
        // block of 256 and the note-off comes at sample 10 of the next. Were the note-on carried
        // over to sample 44 of that block, it would follow its own note-off and the note would
        // never end.
        const struct
        {
            const char* what;
            std::int16_t onKey;
            std::int32_t onId;
            std::uint32_t onTime;
            std::int16_t offKey;
            std::int32_t offId;
            int holdBlocks;
        } cases[] = {
            {"a note-off by id with another key", 60, 7, 0, 67, 7, 20},
            {"a note-off by key without id", 60, -1, 0, 60, -1, 20},
            {"a note-on past its block, its note-off in the next", 60, -1, 300, 60, -1, 0},
        };
        for (const auto& c : cases)
        {
            Instance i(library, host, pluginId);
            if (!start(i, 48000, 256))
            {
                check.expect(false, std::string("could not start for ") + c.what);
                continue;
            }
            EventList events;
            events.noteOn(c.onTime, c.onKey, 0.8, 0, c.onId);
            i.process(256, &events);
            for (int b = 0; b < c.holdBlocks; ++b)
                i.process(256);
            // Marks where the output before the note-off block ends; with 20 hold blocks that is
            // 21 * 256 = 5376 samples.
            const std::size_t heldUpTo = i.left.size();
            events.clear();
            events.noteOff(10, c.offKey, 0, c.offId);
            i.process(256, &events);
            // 750 blocks are four seconds at 48000 Hz. The tail is the last of them, so a release
            // has about three seconds to die away before it counts as hanging.
            for (int b = 0; b < 4 * 48000 / 256; ++b)
                i.process(256);
            const std::vector<float> held(i.left.begin(), i.left.begin() + static_cast<std::ptrdiff_t>(heldUpTo));
            const std::vector<float> tail(i.left.end() - 48000, i.left.end());
            // With no hold blocks the note was stamped past the only block rendered so far, so
            // silence there is no failure.
            if (c.holdBlocks > 0) check.expect(peak(held) > 1e-3, std::string("silent note for ") + c.what);
            check.expect(peak(tail) < 1e-4, std::string("a note hangs after ") + c.what);
        }
    }

    // Rates and block sizes the engine cannot run are refused; a good one still starts.
    {
        const struct
        {
            double rate;
            std::uint32_t maxFrames;
        } refused[] = {{0.0, 512}, {-48000.0, 512}, {std::nan(""), 512}, {INFINITY, 512}, {48000.0, 0}};
        for (const auto& r : refused)
        {
            Instance i(library, host, pluginId);
            if (!i.created() || !i.init()) continue;
            check.expect(!i.activate(r.rate, 1, r.maxFrames), "activate accepted rate " + std::to_string(r.rate) +
                                                                   ", maximum block " + std::to_string(r.maxFrames));
            // Uses the same instance, so a refusal must also leave it able to activate with good
            // values.
            check.expect(i.activate(48000, 1, 512), "activate failed after a refused rate");
        }
    }

    // Deactivate and activate again, at another rate.
    {
        Instance i(library, host, pluginId);
        if (start(i, 44100, 256))
        {
            i.process(256);
            // CLAP wants processing stopped before the plug-in is deactivated, and a new rate or
            // block size can only be given by activating again.
            i.stopProcessing();
            i.deactivate();
            // The maximum block grows from 256 to 1024 along with the rate, so buffers sized at
            // the first activation would be too small for the block below.
            check.expect(i.activate(96000, 1, 1024) && i.startProcessing(), "activating again failed");
            check.expect(i.process(1024) == CLAP_PROCESS_CONTINUE && allFinite(i.left),
                         "process after reactivation");
        }
        else
            check.expect(false, "could not start for the reactivation check");
    }
    checkValueTextValueRoundTrips(library, host, pluginId, check);
    checkRatesAreRefusedOrRunFromTheFirstBlock(library, host, pluginId, check);
    // Takes the list itself instead of a Check, so its lines join the others at the end.
    checkConformance(library, pluginId, failures);
    return failures;
}
} // namespace clap_test_host
