/*
 * Holds the mode names and type pairs that NKS accepts, for instruments and effects in versions 0
 * to 2, and answers whether a given name or pair is among them. The lists are built once during
 * static initialization; modeList and typeList pick one by kind and version, and the two check
 * functions search it from front to back. Comparison is exact, so case, blanks and slashes in the
 * tables are part of the rule. Static initializers in other source files must not rely on these
 * lists, as they may run first.
 */
#include "AM_Files/NKS_Taxonomy.h"

#include <initializer_list>

namespace NKS_Taxonomy
{

namespace
{
// One type with its sub-types in the compact form the tables are written in. subTypes does not own
// its strings' array, which lives only as long as the build call around it, so a row must not be
// stored.
struct TypeRows
{
    const char* type;
    // Whether the type is correct without a sub-type.
    bool alone;
    std::initializer_list<const char*> subTypes;
};

// Flattens the rows into pairs, with an empty sub-type standing for the type on its own. {"Bass",
// true, {"Line", "Picked"}} gives ("Bass", ""), ("Bass", "Line") and ("Bass", "Picked"); with
// false the first pair is left out. A row with false and no sub-types adds nothing at all.
std::vector<TypePair> build(std::initializer_list<TypeRows> rows)
{
    std::vector<TypePair> list;
    for (const TypeRows& r : rows)
    {
        if (r.alone) list.emplace_back(r.type, "");
        for (const char* s : r.subTypes)
            list.emplace_back(r.type, s);
    }
    return list;
}

// Used for version 0 only. "Long/Evolving", "Sequence/Loop" and "Slow Attack" do not appear in the
// later lists, so a mapping that yields them loses them from version 1 on.
const std::vector<std::string> kInstrumentModes_1_0 = {
    "Additive",     "Arpeggiated",    "Chord",        "Dry",         "FM",         "Glide/Pitch Mod", "Granular",
    "Long Release", "Long/Evolving",  "Monophonic",   "Percussive",  "Physical Model", "Processed",   "Sample-based",
    "Sequence/Loop", "Slow Attack",   "Surround",     "Synthetic",   "Tempo-synced"};

// One list for effects in versions 0 to 2. It shares no aftertouch entry with the instrument list
// of version 2, so isCorrectMode refuses "Poly Aftertouch" for effects.
const std::vector<std::string> kEffectModes = {"Bass",   "Drums",  "Guitar",     "Keys",    "Mastering",
                                               "Mixbus", "Piano",  "Pads",       "Plucks",  "Special FX",
                                               "Strings", "Synth", "Vocal"};

// Also the source of the version 2 list: a name added or changed here changes both versions.
const std::vector<std::string> kInstrumentModes_1_5 = {
    "Acoustic",     "Airy",        "Additive",     "Analog",       "Arpeggiated", "Bright",        "Chord",
    "Clean",        "Dark",        "Deep",         "Digital",      "Dirty",       "Distorted",     "Dry",
    "Electric",     "Evolving",    "Filtered",     "FM",           "Glide/Pitch Mod", "Granular",  "Huge",
    "Human",        "Layered",     "Lead",         "Lick",         "Lo-Fi",       "Long Release",  "Melodic",
    "Metallic",     "Monophonic",  "Percussive",   "Physical Model", "Processed", "Riser",         "Sample-based",
    "Stabs & Hits", "Sub",         "Surround",     "Synthetic",    "Tempo-synced", "Top",          "Vinyl",
    "Vocoded",      "Wet"};

std::vector<std::string> instrumentModes_2_0()
{
    std::vector<std::string> modes;
    // Only the blanks around the slash differ, yet that decides the check: version 1 accepts
    // "Glide/Pitch Mod" and refuses "Glide / Pitch Mod", version 2 the reverse. The 44 names of
    // version 1 become 46 with the two aftertouch modes.
    for (const auto& m : kInstrumentModes_1_5)
        modes.push_back(m == "Glide/Pitch Mod" ? "Glide / Pitch Mod" : m);
    modes.push_back("Mono Aftertouch");
    modes.push_back("Poly Aftertouch");
    return modes;
}
// Has to stay below kInstrumentModes_1_5. Within one source file such objects are initialized in
// the order they are written, and the function would otherwise read a vector that is not yet
// built.
const std::vector<std::string> kInstrumentModes_2_0 = instrumentModes_2_0();

// Sub-types here mostly repeat the type in their name, as in ("Bass", "Sub Bass"), so they seldom
// match the shorter names of the next table. "Brass" is the one row that is not correct alone:
// ("Brass", "") fails for version 0 while ("Brass", "Tuba") passes.
const std::vector<TypePair> kInstrumentTypes_1_0 = build({
    {"Bass", true, {"Analog Bass", "Bass Line", "Digital Bass", "Distorted Bass", "Fingered Bass", "Fretless Bass",
                    "Picked Bass", "Slapped Bass", "Sub Bass", "Upright Bass"}},
    {"Bowed Strings", true, {"Cello", "Double Bass", "String Ensemble", "Synth Strings", "Viola", "Violin"}},
    {"Brass", false, {"Brass Ensemble", "French Horn", "Synthetic Brass", "Trombone", "Trumpet", "Tuba"}},
    {"Drums", true, {"Acoustic Drum Kit", "Analog Drum Kit", "Closed Hihat", "Cymbal", "Digital Drum Kit",
                     "Drum Pattern", "Kick Drum", "Open Hihat", "Ride", "Sliced Drum Loop", "Snare Drum", "Tom",
                     "Urban Drum Kit", "Vinyl Drum Kit"}},
    {"Flute", true, {"Airy Flute", "Concert Flute", "Didgeridoo", "Pan Pipe", "Synthetic Flute", "Whistle"}},
    {"Guitar", true, {"Classical Guitar", "Clean E-Guitar", "Digital Guitar", "Distorted E-Guitar", "Jazz Guitar"}},
    {"Mallet Instruments", true, {"Bell", "Celesta", "Chime", "Glockenspiel", "Gong", "Marimba", "Other Mallet",
                                  "Vibraphone", "Xylophone"}},
    {"Multitrack", true, {"Ambient/Electronica", "Avantgarde", "Dance/Trance", "Drum&Bass/Breaks", "Ethnic/World",
                          "Film Music", "Folk/Country", "Funk/Soul", "HipHop/Downbeat", "House", "Industrial", "Jazz",
                          "Latin/Afro-Cuban", "Orchestral/Classical", "Pop", "Reggae/Dub", "Rock",
                          "Techno/Electro"}},
    {"Organ", true, {"Accordion", "Digital Organ", "Electric Organ", "Other Organ", "Pipe Organ", "Reed Organ"}},
    {"Percussion", true, {"Acoustic Perc Kit", "Bong", "Clap", "Conga", "Cowbell", "Other Percussion",
                          "Percussion Loop", "Shaker", "Small Metal", "Synthetic Perc Kit", "Timpani", "Wooden"}},
    {"Piano/Keys", true, {"Clavinet", "Digital Piano", "Electric Piano", "Grand Piano", "Harpsichord",
                          "Other Piano/Keys", "Upright Piano"}},
    {"Plucked Strings", true, {"Banjo", "Harp", "koto", "Mandolin", "Other Plucked Strings", "Sitar"}},
    {"Reed Instruments", true, {"Bag Pipe", "Bassoon", "Clarinet", "Harmonica", "Melodica", "Oboe", "Saxophone",
                                "Synthetic Reed", "WindEnsemble"}},
    {"Sound Effects", true, {"Big & Bad", "Machines", "Metal", "Nature", "Noise", "Orchestra", "Other FX", "Shots",
                             "Vinyl", "Water"}},
    {"Soundscapes", true, {"Ambivalent", "Destructive", "Gloomy", "Heavenly", "Hypnotizing", "Insanity", "Peaceful",
                           "Wind & Noise"}},
    {"Synth Lead", true, {"Classic Mono Lead", "Classic Poly Lead", "Dirty Lead", "Huge Lead", "Other Lead",
                          "Soft Lead", "Sync Lead", "Vox Lead"}},
    {"Synth Misc", true, {"Classic Synth", "FX Synth", "Melodic Sequences", "Other Sequences", "Sweeps & Swells",
                          "Stabs & Hits", "Percussive Synth"}},
    {"Synth Pad", true, {"Airy Pad", "Basic Pad", "Bright Pad", "Chime Pad", "Chord Pad", "Deep Pad", "Dirty Pad",
                         "Evolving Pad", "Layered Pad", "Other Pad"}},
    {"Vocal", true, {"Female Choir", "Male Choir", "Mixed Choir", "Solo Voice", "Synth Choir", "Vocoded"}},
});

// Serves versions 1 and 2. Short sub-types such as "Synth" or "Other" recur under several types,
// so they mean something only together with their type. Type names can differ from the older table
// as well: "Piano/Keys" there is "Piano / Keys" here. "Synth Misc" alone is in both tables, so for
// instruments the fallback type of NKS_PresetConverter is also a listed one.
const std::vector<TypePair> kInstrumentTypes_1_5 = build({
    {"Bass", true, {"Line", "Fingered", "Fretless", "Picked", "Slapped", "Synth", "Upright"}},
    {"Bowed Strings", true, {"Cello", "Double Bass", "Ensemble", "Synth", "Viola", "Violin"}},
    {"Brass", true, {"Ensemble", "Flugelhorn", "French Horn", "Synth", "Trombone", "Trumpet", "Tuba"}},
    {"Drums", true, {"Acoustic Kit", "Analog Kit", "Digital Kit", "Hip Hop / Trap Kit", "Vinyl Kit", "Clap", "Cymbal",
                     "Hi-Hat", "Hi-Hat Pedal", "Hi-Hat Closed", "Hi-Hat Open", "Ride Cymbal", "Ride Bell",
                     "Splash Cymbal", "China Cymbal", "Clash Cymbal", "Crash Cymbal", "Finger Cymbal",
                     "Sizzle Cymbal", "Drum Pattern", "Kick", "Sliced Drum Loop", "Snare", "Snare Roll",
                     "Snare Brush", "Snare Rimshot", "Snare Side Stick", "Tom", "Shaker"}},
    {"Flute", true, {"Concert", "Didgeridoo", "Ocarina", "Pan Pipe", "Piccolo", "Recorder", "Shakuhachi", "Synth",
                     "Whistle"}},
    {"Guitar", true, {"Acoustic", "Classical", "Electric", "Dobro", "Jazz", "Lap", "Lute", "Pedal Steel", "Slide"}},
    {"Mallet Instruments", true, {"Bell", "Chime", "Glockenspiel", "Gong", "Marimba", "Other", "Vibraphone",
                                  "Xylophone"}},
    {"Multitrack", true, {"Ambient / Electronica", "Avantgarde", "Dance / Trance", "Drum & Bass / Breaks",
                          "Ethnic / World", "Film Music", "Folk / Country", "Funk / Soul", "HipHop / Downbeat",
                          "House", "Industrial", "Jazz", "Latin / Afro-Cuban", "Orchestral / Classical", "Pop",
                          "Reggae / Dub", "Rock", "Techno / Electro"}},
    {"Organ", true, {"Accordion", "Electric", "Other", "Pipe", "Reed", "Synth"}},
    {"Percussion", true, {"Acoustic Perc Kit", "Agogo", "Bell", "Block", "Bongo", "Cajon", "Castanets", "Clave",
                          "Click", "Conga", "Cowbell", "Darabuka", "Djembe", "Gong", "Guiro", "Hand Drum",
                          "Metal Drum", "Other", "Shaker", "Small Metal", "Snap", "Steel Drum", "Synth Perc Kit",
                          "Tabla", "Taiko", "Talking Drum", "Tambourine", "Timpani", "Triangle", "Udu", "Wood"}},
    {"Piano / Keys", true, {"Clavinet", "Celesta", "Toy Piano", "Digital Piano", "Electric Piano", "Grand Piano",
                            "Harpsichord", "Other Piano / Keys", "Upright Piano"}},
    {"Plucked Strings", true, {"Banjo", "Harp", "Koto", "Mandolin", "Other", "Oud", "Sitar", "Ukulele"}},
    {"Reed Instruments", true, {"Bagpipes", "Bassoon", "Clarinet", "Harmonica", "Melodica", "Oboe", "Saxophone",
                                "Synth", "Wind Ensemble"}},
    {"Sound Effects", true, {"Big & Bad", "Distortion", "Field Recording", "Foley", "Machines", "Metal", "Nature",
                             "Noise", "Orchestra", "Other FX", "Shots", "Synth", "Vinyl", "Water"}},
    {"Soundscapes", true, {"Ambivalent", "Destructive", "Gloomy", "Heavenly", "Hypnotizing", "Insanity", "Peaceful",
                           "Wind & Noise"}},
    {"Synth Lead", true, {"Classic Mono", "Classic Poly", "Other", "Soft", "Sync", "Vox"}},
    {"Synth Misc", true, {"Classic", "FX", "Melodic Sequences", "Other Sequences", "Percussive", "Sweeps & Swells"}},
    {"Synth Pad", true, {"Basic", "Chime", "Other"}},
    {"Vocal", true, {"Computer", "Creature", "Female Choir", "Female Solo", "Male Choir", "Male Solo", "Mixed Choir",
                     "Phoneme", "Solo Voice", "Synth Choir"}},
});

// The effect rows shared by both versions; the rows that differ are added by the builders.
std::vector<TypePair> effectTypes(bool version1_0)
{
    // version1_0 picks the differing entries in place. Reverb has "Plates" in 1.0 and "Plate"
    // later, and "Tuner" exists in 1.0 only. Resampling is ("Specialized Resample", "Resample") in
    // 1.0 and ("Specialized", "Resample") later, where the row "Specialized Resample" is empty and
    // leaves no pair. "Surround" has no sub-types and yields the single pair ("Surround", ""). The
    // lists inside ?: name their type because a bare braced list cannot be an operand there.
    return build({
        {"Amps & Cabinets", true, {"Bass", "Clean", "Crunch", "High Gain", "Multi FX"}},
        {"Audio Repair", true, {"Clicks & Pops", "Noise Reduction", "Post-Production", "Removal", "Restoration"}},
        {"Character", true, {"Enhancer", "Exciter", "Sub-Bass", "Tape", "Vinyl"}},
        {"Delay", true, {"Analog", "Creative", "Digital", "Modulated", "Multi-Tap", "Tape"}},
        {"Distortion", true, {"Bitcrusher", "Distortion", "Feedback", "Fuzz", "Multiband", "Overdrive", "Tube",
                              "Saturation", "Speaker", "Waveshaper"}},
        {"Dynamics", true, {"Compressor", "De-Esser", "Expander", "Gate", "Levelling", "Limiter", "Multiband",
                            "Transient Shaper"}},
        {"EQ", true, {"Classic", "Dynamic", "Graphic", "Linear Phase", "Modern", "Tilt"}},
        {"Filter", true, {"Modulated", "Bandpass", "Comb", "Envelope", "Filterbank", "Formant", "High-Pass",
                          "Low-Pass", "Multimode", "Notch", "Wah-Wah"}},
        {"Mix Chain", true, {"Channel Strip", "Mastering", "Mixing"}},
        {"Modulation", true, {"AM", "Chorus", "Doubler", "Flanger", "FM", "Frequency Shift", "Panner", "Phaser",
                              "Ring Mod", "Rotator", "Tremolo"}},
        {"Multi FX", true, {"Clean", "Colored", "Complex", "Creative", "Dissonant", "Distorted", "Evolving",
                            "Mash-Up", "Mixing", "Modulated", "Pitched", "Plucks", "Re-Sample", "Rhythmic",
                            "Spacious", "Special FX"}},
        {"Pitch", true, {"Doubler", "Granular", "Harmonizer", "Micro Shift", "Pitch Correction", "Pitch Shift",
                         "Resonator", "Vocoder"}},
        {"Reverb", true, {"Ambience", "Chamber", "Creative", "Gated", "Hall", version1_0 ? "Plates" : "Plate",
                          "Post-Production", "Room", "Spring", "Studio"}},
        {"Specialized", true, version1_0 ? std::initializer_list<const char*>{"Spectral", "Timestretch"}
                                         : std::initializer_list<const char*>{"Spectral", "Timestretch", "Resample"}},
        {"Specialized Resample", false,
         version1_0 ? std::initializer_list<const char*>{"Resample"} : std::initializer_list<const char*>{}},
        {"Surround", true, {}},
        {"Utilities", true,
         version1_0 ? std::initializer_list<const char*>{"Analysis & Metering", "Gain", "Imaging", "Modulator",
                                                         "Phase Correction", "Signal Generator", "Tuner"}
                    : std::initializer_list<const char*>{"Analysis & Metering", "Gain", "Imaging", "Modulator",
                                                         "Phase Correction", "Signal Generator"}},
    });
}
const std::vector<TypePair> kEffectTypes_1_0 = effectTypes(true);
// Used for version 2 as well, since typeList gives both versions the same effect types.
const std::vector<TypePair> kEffectTypes_1_5 = effectTypes(false);

// The list functions return references, so an unknown version needs a lasting empty object to
// refer to.
const std::vector<std::string> kNoModes;
const std::vector<TypePair> kNoTypes;
} // namespace

// Any non-zero isEffect selects the effect list. The returned reference stays valid while the
// program runs normally, as the lists are constants of this file.
const std::vector<std::string>& modeList(int isEffect, int version)
{
    // Version 0 stands for the 1.0 lists, 1 for 1.5 and 2 for 2.0. Any other number gives an empty
    // list, so each check fails; convert then loses all mapped types and modes and writes its
    // fallback type.
    switch (version)
    {
    case 0:
        return isEffect ? kEffectModes : kInstrumentModes_1_0;
    case 1:
        return isEffect ? kEffectModes : kInstrumentModes_1_5;
    case 2:
        return isEffect ? kEffectModes : kInstrumentModes_2_0;
    default:
        return kNoModes;
    }
}

const std::vector<TypePair>& typeList(int isEffect, int version)
{
    switch (version)
    {
    case 0:
        return isEffect ? kEffectTypes_1_0 : kInstrumentTypes_1_0;
    // Version 2 differs from version 1 in its instrument modes only, so both share the type lists.
    case 1:
    case 2:
        return isEffect ? kEffectTypes_1_5 : kInstrumentTypes_1_5;
    default:
        return kNoTypes;
    }
}

bool isCorrectMode(std::string_view mode, int isEffect, int version)
{
    // An empty mode is never correct, unlike an empty sub-type, which has a meaning in
    // isCorrectType.
    if (mode.empty()) return false;
    for (const auto& m : modeList(isEffect, version))
        if (m == mode) return true;
    return false;
}

// An empty subType asks whether the type may stand alone: ("Brass", "") is false for instruments
// in version 0 and true in version 1. An empty type matches no row.
bool isCorrectType(std::string_view type, std::string_view subType, int isEffect, int version)
{
    // Both halves must match in the same pair. "Bass" and "Cello" are both listed for instruments,
    // but ("Bass", "Cello") is refused because "Cello" belongs to "Bowed Strings".
    for (const auto& [t, s] : typeList(isEffect, version))
        if (t == type && s == subType) return true;
    return false;
}

} // namespace NKS_Taxonomy
