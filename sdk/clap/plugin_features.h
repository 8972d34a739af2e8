/*
 * Supplies the feature words as named character arrays, so that a descriptor's features list can
 * be built from constants. The arrays have static storage, so a list may keep plain pointers to
 * them for as long as the library stays loaded. None of them marks the end of a list: a stereo
 * reverb would name audio-effect, reverb and stereo, then add a null pointer itself.
 */
#pragma once

// Words for clap_plugin_descriptor_t::features. Hosts sort plug-ins by them;
// the first should be the main kind (instrument, audio-effect, note-effect,
// note-detector, analyzer). Plug-ins may add words of their own.

// Main kinds.
static constexpr char CLAP_PLUGIN_FEATURE_INSTRUMENT[] = "instrument";
// Being static, these arrays exist separately in each source file that includes them, so two uses
// of one word can have different addresses. Compare the text, not the pointers.
static constexpr char CLAP_PLUGIN_FEATURE_AUDIO_EFFECT[] = "audio-effect";
static constexpr char CLAP_PLUGIN_FEATURE_NOTE_EFFECT[] = "note-effect";
static constexpr char CLAP_PLUGIN_FEATURE_NOTE_DETECTOR[] = "note-detector";
static constexpr char CLAP_PLUGIN_FEATURE_ANALYZER[] = "analyzer";

// Instrument kinds.
static constexpr char CLAP_PLUGIN_FEATURE_SYNTHESIZER[] = "synthesizer";
static constexpr char CLAP_PLUGIN_FEATURE_SAMPLER[] = "sampler";
static constexpr char CLAP_PLUGIN_FEATURE_DRUM[] = "drum";
// The word "drum" is also the start of this one, so a match on the first four characters alone
// would confuse the two; compare up to the terminator.
static constexpr char CLAP_PLUGIN_FEATURE_DRUM_MACHINE[] = "drum-machine";

// Effect kinds.
static constexpr char CLAP_PLUGIN_FEATURE_FILTER[] = "filter";
static constexpr char CLAP_PLUGIN_FEATURE_PHASER[] = "phaser";
static constexpr char CLAP_PLUGIN_FEATURE_EQUALIZER[] = "equalizer";
// The text has a hyphen where the constant's name has no underscore, so the word can't be worked
// out from the name.
static constexpr char CLAP_PLUGIN_FEATURE_DEESSER[] = "de-esser";
static constexpr char CLAP_PLUGIN_FEATURE_PHASE_VOCODER[] = "phase-vocoder";
static constexpr char CLAP_PLUGIN_FEATURE_GRANULAR[] = "granular";
static constexpr char CLAP_PLUGIN_FEATURE_FREQUENCY_SHIFTER[] = "frequency-shifter";
static constexpr char CLAP_PLUGIN_FEATURE_PITCH_SHIFTER[] = "pitch-shifter";
static constexpr char CLAP_PLUGIN_FEATURE_DISTORTION[] = "distortion";
static constexpr char CLAP_PLUGIN_FEATURE_TRANSIENT_SHAPER[] = "transient-shaper";
static constexpr char CLAP_PLUGIN_FEATURE_COMPRESSOR[] = "compressor";
static constexpr char CLAP_PLUGIN_FEATURE_EXPANDER[] = "expander";
static constexpr char CLAP_PLUGIN_FEATURE_GATE[] = "gate";
static constexpr char CLAP_PLUGIN_FEATURE_LIMITER[] = "limiter";
static constexpr char CLAP_PLUGIN_FEATURE_FLANGER[] = "flanger";
static constexpr char CLAP_PLUGIN_FEATURE_CHORUS[] = "chorus";
static constexpr char CLAP_PLUGIN_FEATURE_DELAY[] = "delay";
static constexpr char CLAP_PLUGIN_FEATURE_REVERB[] = "reverb";
static constexpr char CLAP_PLUGIN_FEATURE_TREMOLO[] = "tremolo";
static constexpr char CLAP_PLUGIN_FEATURE_GLITCH[] = "glitch";
static constexpr char CLAP_PLUGIN_FEATURE_UTILITY[] = "utility";
static constexpr char CLAP_PLUGIN_FEATURE_PITCH_CORRECTION[] = "pitch-correction";
static constexpr char CLAP_PLUGIN_FEATURE_RESTORATION[] = "restoration";
static constexpr char CLAP_PLUGIN_FEATURE_MULTI_EFFECTS[] = "multi-effects";
static constexpr char CLAP_PLUGIN_FEATURE_MIXING[] = "mixing";
static constexpr char CLAP_PLUGIN_FEATURE_MASTERING[] = "mastering";

// Channel layouts.
static constexpr char CLAP_PLUGIN_FEATURE_MONO[] = "mono";
static constexpr char CLAP_PLUGIN_FEATURE_STEREO[] = "stereo";
static constexpr char CLAP_PLUGIN_FEATURE_SURROUND[] = "surround";
static constexpr char CLAP_PLUGIN_FEATURE_AMBISONIC[] = "ambisonic";
