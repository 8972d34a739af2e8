/*
 * Supplies the compile-time vocabulary for describing which loudspeaker each channel of a bus
 * feeds. Single-bit speaker constants are ORed into arrangement masks, and two sets of texts give
 * a display name and a speaker list for many of those masks. Nothing in the code ties a mask to
 * its texts, so the three groups have to be kept in step by hand. Several arrangement names share
 * one value, which means a mask can be turned into a name only by choosing one of them. There are
 * no functions here: counting channels or finding a speaker's channel is left to the code that
 * uses the masks.
 */
#pragma once
// Speakers and speaker arrangements of audio buses.
//
// A SpeakerArrangement is a 64-bit set with one bit per speaker; channel i of a bus is the
// speaker of the i-th set bit counted from the lowest. The host proposes arrangements with
// IAudioProcessor::setBusArrangements and reads the plug-in's choice back with
// getBusArrangement. The name texts below are the ones hosts show for the standard
// arrangements (kString...) and their speaker lists (kString...S).

#include "sdk/vst3/types.h"

namespace Steinberg
{
namespace Vst
{

// Host and plug-in must agree on these bit positions, so none can be renumbered on one side alone.
// The uLL suffix makes the shift a 64-bit one; several speakers sit at bit 32 or above, where
// shifting a plain 32-bit int would be undefined.
inline constexpr Speaker kSpeakerL = 1uLL << 0;
inline constexpr Speaker kSpeakerR = 1uLL << 1;
inline constexpr Speaker kSpeakerC = 1uLL << 2;
// This bit lies between C and Ls, so including it moves the surrounds up by one channel: Ls is
// channel 3 in k50 but channel 4 in k51.
inline constexpr Speaker kSpeakerLfe = 1uLL << 3;
inline constexpr Speaker kSpeakerLs = 1uLL << 4;
inline constexpr Speaker kSpeakerRs = 1uLL << 5;
inline constexpr Speaker kSpeakerLc = 1uLL << 6;
inline constexpr Speaker kSpeakerRc = 1uLL << 7;
// S and Cs are two names for bit 8. ORing both adds one channel, not two, and a mask cannot tell
// which name was used to build it. The speaker lists below use both spellings.
inline constexpr Speaker kSpeakerS = 1uLL << 8;
inline constexpr Speaker kSpeakerCs = 1uLL << 8;
inline constexpr Speaker kSpeakerSl = 1uLL << 9;
inline constexpr Speaker kSpeakerSr = 1uLL << 10;
// Tc has a lower bit than the front and rear top speakers, so it comes before them in channel
// order.
inline constexpr Speaker kSpeakerTc = 1uLL << 11;
inline constexpr Speaker kSpeakerTfl = 1uLL << 12;
inline constexpr Speaker kSpeakerTfc = 1uLL << 13;
inline constexpr Speaker kSpeakerTfr = 1uLL << 14;
inline constexpr Speaker kSpeakerTrl = 1uLL << 15;
inline constexpr Speaker kSpeakerTrc = 1uLL << 16;
inline constexpr Speaker kSpeakerTrr = 1uLL << 17;
// The second LFE has its own bit far above the first, so the two are not neighbouring channels. In
// k72_3, Lfe is channel 3 and Lfe2 is channel 11.
inline constexpr Speaker kSpeakerLfe2 = 1uLL << 18;
// Mono has a bit of its own and is neither L nor C. kMono & kStereo is therefore 0, and a test for
// kSpeakerL does not find a mono bus.
inline constexpr Speaker kSpeakerM = 1uLL << 19;
inline constexpr Speaker kSpeakerACN0 = 1uLL << 20;
inline constexpr Speaker kSpeakerACN1 = 1uLL << 21;
inline constexpr Speaker kSpeakerACN2 = 1uLL << 22;
inline constexpr Speaker kSpeakerACN3 = 1uLL << 23;
// The ACN numbering jumps here from bit 23 to bit 38, because bits 24 to 37 belong to the speakers
// from Tsl to Brr. ACN n is bit 20 + n up to ACN3 and bit 34 + n from ACN4 on: ACN4 is 38, ACN24
// is 58. The bits still rise with the ACN number, so channel order follows it in the first four
// orders.
inline constexpr Speaker kSpeakerACN4 = 1uLL << 38;
inline constexpr Speaker kSpeakerACN5 = 1uLL << 39;
inline constexpr Speaker kSpeakerACN6 = 1uLL << 40;
inline constexpr Speaker kSpeakerACN7 = 1uLL << 41;
inline constexpr Speaker kSpeakerACN8 = 1uLL << 42;
inline constexpr Speaker kSpeakerACN9 = 1uLL << 43;
inline constexpr Speaker kSpeakerACN10 = 1uLL << 44;
inline constexpr Speaker kSpeakerACN11 = 1uLL << 45;
inline constexpr Speaker kSpeakerACN12 = 1uLL << 46;
inline constexpr Speaker kSpeakerACN13 = 1uLL << 47;
inline constexpr Speaker kSpeakerACN14 = 1uLL << 48;
inline constexpr Speaker kSpeakerACN15 = 1uLL << 49;
inline constexpr Speaker kSpeakerACN16 = 1uLL << 50;
inline constexpr Speaker kSpeakerACN17 = 1uLL << 51;
inline constexpr Speaker kSpeakerACN18 = 1uLL << 52;
inline constexpr Speaker kSpeakerACN19 = 1uLL << 53;
inline constexpr Speaker kSpeakerACN20 = 1uLL << 54;
inline constexpr Speaker kSpeakerACN21 = 1uLL << 55;
inline constexpr Speaker kSpeakerACN22 = 1uLL << 56;
inline constexpr Speaker kSpeakerACN23 = 1uLL << 57;
inline constexpr Speaker kSpeakerACN24 = 1uLL << 58;
// The declarations return to lower bits here. The bit value decides the channel order, not the
// place in this list: Tsl at bit 24 comes before ACN4 at bit 38.
inline constexpr Speaker kSpeakerTsl = 1uLL << 24;
inline constexpr Speaker kSpeakerTsr = 1uLL << 25;
inline constexpr Speaker kSpeakerLcs = 1uLL << 26;
inline constexpr Speaker kSpeakerRcs = 1uLL << 27;
inline constexpr Speaker kSpeakerBfl = 1uLL << 28;
inline constexpr Speaker kSpeakerBfc = 1uLL << 29;
inline constexpr Speaker kSpeakerBfr = 1uLL << 30;
// This pair straddles the 32-bit boundary, Pl at bit 31 and Pr at bit 32. Keeping a mask in a
// 32-bit variable would lose Pr and turn the eight channels of k71Proximity into seven.
inline constexpr Speaker kSpeakerPl = 1uLL << 31;
inline constexpr Speaker kSpeakerPr = 1uLL << 32;
inline constexpr Speaker kSpeakerBsl = 1uLL << 33;
inline constexpr Speaker kSpeakerBsr = 1uLL << 34;
inline constexpr Speaker kSpeakerBrl = 1uLL << 35;
inline constexpr Speaker kSpeakerBrc = 1uLL << 36;
inline constexpr Speaker kSpeakerBrr = 1uLL << 37;
// Lw and Rw hold the highest named bits, 59 and 60, so they come last in arrangements built from
// named speakers. In k90_4_W they are channels 11 and 12. Bits 61 to 63 have no speaker name.
inline constexpr Speaker kSpeakerLw = 1uLL << 59;
inline constexpr Speaker kSpeakerRw = 1uLL << 60;

namespace SpeakerArr
{
// No bit set means no channels. Test for it with equality: a subset test such as (arr & kEmpty) ==
// kEmpty is true for every arrangement.
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
// The value is 3. Larger layouts such as k51 contain both bits too, so only equality proves a
// two-channel stereo bus; a subset test would accept k51 as well.
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
inline constexpr SpeakerArrangement kStereoWide = kSpeakerLw | kSpeakerRw;
// Channel numbers count set bits, not bit positions. Here Ls is channel 0 and Rs channel 1,
// although their bits are 4 and 5.
inline constexpr SpeakerArrangement kStereoSurround = kSpeakerLs | kSpeakerRs;
inline constexpr SpeakerArrangement kStereoCenter = kSpeakerLc | kSpeakerRc;
inline constexpr SpeakerArrangement kStereoSide = kSpeakerSl | kSpeakerSr;
inline constexpr SpeakerArrangement kStereoCLfe = kSpeakerC | kSpeakerLfe;
inline constexpr SpeakerArrangement kStereoTF = kSpeakerTfl | kSpeakerTfr;
inline constexpr SpeakerArrangement kStereoTS = kSpeakerTsl | kSpeakerTsr;
inline constexpr SpeakerArrangement kStereoTR = kSpeakerTrl | kSpeakerTrr;
inline constexpr SpeakerArrangement kStereoBF = kSpeakerBfl | kSpeakerBfr;
// Five channels like k50, but channels 3 and 4 are Lc and Rc instead of Ls and Rs (0xC7 against
// 0x37). The channel count alone does not identify an arrangement.
inline constexpr SpeakerArrangement kCineFront = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLc | kSpeakerRc;
inline constexpr SpeakerArrangement k30Cine = kSpeakerL | kSpeakerR | kSpeakerC;
inline constexpr SpeakerArrangement k31Cine = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe;
// Differs from k30Cine in its third speaker: channel 2 is S here and C there.
inline constexpr SpeakerArrangement k30Music = kSpeakerL | kSpeakerR | kSpeakerS;
// There is no C, so Lfe moves down to channel 2 and S is channel 3.
inline constexpr SpeakerArrangement k31Music = kSpeakerL | kSpeakerR | kSpeakerLfe | kSpeakerS;
inline constexpr SpeakerArrangement k40Cine = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerS;
inline constexpr SpeakerArrangement k41Cine = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerS;
// Four channels like k40Cine, but from channel 2 on the meaning differs: Ls and Rs here, C and S
// there.
inline constexpr SpeakerArrangement k40Music = kSpeakerL | kSpeakerR | kSpeakerLs | kSpeakerRs;
inline constexpr SpeakerArrangement k41Music = kSpeakerL | kSpeakerR | kSpeakerLfe | kSpeakerLs | kSpeakerRs;
inline constexpr SpeakerArrangement k50 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs;
// The value is 0x3F, the six lowest bits without a gap, so channel and bit numbers agree: L 0, R
// 1, C 2, Lfe 3, Ls 4, Rs 5. Audio held in another order, for example with the LFE last, has to be
// rearranged to fit.
inline constexpr SpeakerArrangement k51 =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs;
// S is at bit 8, above Ls and Rs, and so becomes the last channel, number 5.
inline constexpr SpeakerArrangement k60Cine =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerS;
inline constexpr SpeakerArrangement k61Cine =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerS;
// Without C the surrounds start at channel 2: L, R, Ls, Rs, Sl, Sr. Code that expects a centre at
// channel 2 would send it to Ls.
inline constexpr SpeakerArrangement k60Music =
    kSpeakerL | kSpeakerR | kSpeakerLs | kSpeakerRs | kSpeakerSl | kSpeakerSr;
inline constexpr SpeakerArrangement k61Music =
    kSpeakerL | kSpeakerR | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerSl | kSpeakerSr;
// In the seven-speaker pairs, Cine adds Lc and Rc where Music adds Sl and Sr. Both pairs land on
// channels 5 and 6 of the 7.0 layouts, so confusing them leaves counts and indices intact and only
// the speakers are wrong.
inline constexpr SpeakerArrangement k70Cine =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerLc | kSpeakerRc;
inline constexpr SpeakerArrangement k71Cine =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerLc | kSpeakerRc;
// Same value as k71Cine, 0xFF. The two names cannot both be case labels in one switch.
inline constexpr SpeakerArrangement k71CineFullFront =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerLc | kSpeakerRc;
inline constexpr SpeakerArrangement k70Music =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerSl | kSpeakerSr;
inline constexpr SpeakerArrangement k71Music =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerSl | kSpeakerSr;
// Lcs and Rcs are bits 26 and 27, yet they are channels 6 and 7, because the unset bits between
// them and Rs are not counted.
inline constexpr SpeakerArrangement k71CineFullRear =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerLcs | kSpeakerRcs;
// Same value as k71Music, 0x63F.
inline constexpr SpeakerArrangement k71CineSideFill =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerSl | kSpeakerSr;
inline constexpr SpeakerArrangement k71Proximity =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerPl | kSpeakerPr;
// S at bit 8 falls after Lc and Rc but before Sl and Sr. It is therefore channel 7 here and
// channel 5 in k80Music. The order in which the speakers are ORed together has no effect on this.
inline constexpr SpeakerArrangement k80Cine =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerLc | kSpeakerRc | kSpeakerS;
inline constexpr SpeakerArrangement k81Cine = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                              kSpeakerRs | kSpeakerLc | kSpeakerRc | kSpeakerS;
inline constexpr SpeakerArrangement k80Music =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerS | kSpeakerSl | kSpeakerSr;
inline constexpr SpeakerArrangement k81Music = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                               kSpeakerRs | kSpeakerS | kSpeakerSl | kSpeakerSr;
// Carries both the Lc/Rc and the Sl/Sr pair; the former has the lower bits, so it takes channels 5
// and 6 and the sides take 7 and 8.
inline constexpr SpeakerArrangement k90Cine = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                              kSpeakerLc | kSpeakerRc | kSpeakerSl | kSpeakerSr;
inline constexpr SpeakerArrangement k91Cine = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                              kSpeakerRs | kSpeakerLc | kSpeakerRc | kSpeakerSl | kSpeakerSr;
inline constexpr SpeakerArrangement k100Cine = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                               kSpeakerLc | kSpeakerRc | kSpeakerS | kSpeakerSl | kSpeakerSr;
// These eleven speakers fill bits 0 to 10 without a gap, 0x7FF, so each channel number equals its
// bit number. Without Lfe, as in k100Cine, every channel from Ls on is one lower.
inline constexpr SpeakerArrangement k101Cine = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                               kSpeakerRs | kSpeakerLc | kSpeakerRc | kSpeakerS | kSpeakerSl |
                                               kSpeakerSr;
// Ambisonic arrangements: one ACN channel per bit; from the 5th order on, the masks simply
// take every bit from 0 up, because the ACN speakers alone run out.
inline constexpr SpeakerArrangement kAmbi1stOrderACN =
    kSpeakerACN0 | kSpeakerACN1 | kSpeakerACN2 | kSpeakerACN3;
// A full ambisonic set of order N needs (N + 1) squared channels, nine for order 2. Channels 0 to
// 3 are bits 20 to 23 and channels 4 to 8 are bits 38 to 42.
inline constexpr SpeakerArrangement kAmbi2cdOrderACN = kSpeakerACN0 | kSpeakerACN1 | kSpeakerACN2 |
                                                       kSpeakerACN3 | kSpeakerACN4 | kSpeakerACN5 |
                                                       kSpeakerACN6 | kSpeakerACN7 | kSpeakerACN8;
// Bits 20 to 23 give ACN0 to ACN3, and bits 38 to 49 give ACN4 to ACN15: 4 + 12 = 16 channels,
// which is (3 + 1) squared.
inline constexpr SpeakerArrangement kAmbi3rdOrderACN = 0x3FFC000F00000uLL;
// Extends the third-order mask up to bit 58, ACN24: 4 + 21 = 25 channels. This uses every named
// ACN speaker.
inline constexpr SpeakerArrangement kAmbi4thOrderACN = 0x7FFFFC000F00000uLL;
// The low 36 bits, for (5 + 1) squared channels. Channel i is simply bit i, so these bits no
// longer mean the speakers named above: a test for kSpeakerL succeeds although channel 0 is an
// ambisonic component. Compare for equality with this and the next two masks before looking at
// single speakers.
inline constexpr SpeakerArrangement kAmbi5thOrderACN = 0xFFFFFFFFFuLL;
// The low 49 bits, 0 to 48, for (6 + 1) squared channels.
inline constexpr SpeakerArrangement kAmbi6thOrderACN = 0x1FFFFFFFFFFFFuLL;
// All 64 bits, for (7 + 1) squared channels, so a 64-bit set has no room for a higher order. The
// value equals an all-ones word and cannot double as an error or "unset" marker.
inline constexpr SpeakerArrangement kAmbi7thOrderACN = 0xFFFFFFFFFFFFFFFFuLL;
// Same value as k40_4: four speakers at the lower level and four at the top.
inline constexpr SpeakerArrangement k80Cube =
    kSpeakerL | kSpeakerR | kSpeakerLs | kSpeakerRs | kSpeakerTfl | kSpeakerTfr | kSpeakerTrl | kSpeakerTrr;
inline constexpr SpeakerArrangement k40_4 =
    kSpeakerL | kSpeakerR | kSpeakerLs | kSpeakerRs | kSpeakerTfl | kSpeakerTfr | kSpeakerTrl | kSpeakerTrr;
// Differs from k71CineCenterHigh by one bit, Tc (11) against Tfc (13). Either one is channel 7,
// after S at channel 6.
inline constexpr SpeakerArrangement k71CineTopCenter =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerS | kSpeakerTc;
inline constexpr SpeakerArrangement k71CineCenterHigh =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerS | kSpeakerTfc;
// This and the next two names share the value 0x5037. Code that turns a mask into text must settle
// on one name for all three.
inline constexpr SpeakerArrangement k70CineFrontHigh =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerTfl | kSpeakerTfr;
inline constexpr SpeakerArrangement k70MPEG3D =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerTfl | kSpeakerTfr;
inline constexpr SpeakerArrangement k50_2 =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerTfl | kSpeakerTfr;
// The previous group with Lfe added, 0x503F, again under three names. Lfe takes channel 3, so Tfl
// moves from channel 5 to channel 6.
inline constexpr SpeakerArrangement k71CineFrontHigh =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerTfl | kSpeakerTfr;
inline constexpr SpeakerArrangement k71MPEG3D =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerTfl | kSpeakerTfr;
inline constexpr SpeakerArrangement k51_2 =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerTfl | kSpeakerTfr;
// The top pair is Tsl and Tsr instead of Tfl and Tfr. The channel numbers are the same as in
// k50_2, 5 and 6, so only the mask shows the difference. k50_2_TS is the same value.
inline constexpr SpeakerArrangement k70CineSideHigh =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerTsl | kSpeakerTsr;
inline constexpr SpeakerArrangement k50_2_TS =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs | kSpeakerTsl | kSpeakerTsr;
// Equal to k51_2_TS, and the counterpart of k51_2 with the side top pair.
inline constexpr SpeakerArrangement k71CineSideHigh =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerTsl | kSpeakerTsr;
inline constexpr SpeakerArrangement k51_2_TS =
    kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs | kSpeakerRs | kSpeakerTsl | kSpeakerTsr;
// Has no C, so Lfe is channel 2 and Ls is channel 3. Tfl, Tfc and Tfr follow as channels 5 to 7,
// and Bfc is last at channel 8. k41_4_1 is the same value.
inline constexpr SpeakerArrangement k81MPEG3D = kSpeakerL | kSpeakerR | kSpeakerLfe | kSpeakerLs |
                                                kSpeakerRs | kSpeakerTfl | kSpeakerTfc | kSpeakerTfr |
                                                kSpeakerBfc;
inline constexpr SpeakerArrangement k41_4_1 = kSpeakerL | kSpeakerR | kSpeakerLfe | kSpeakerLs | kSpeakerRs |
                                              kSpeakerTfl | kSpeakerTfc | kSpeakerTfr | kSpeakerBfc;
// Same value as k50_4. One name gives the total of nine channels, the other splits it into five
// main, no LFE and four top speakers.
inline constexpr SpeakerArrangement k90 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                          kSpeakerTfl | kSpeakerTfr | kSpeakerTrl | kSpeakerTrr;
inline constexpr SpeakerArrangement k50_4 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                            kSpeakerTfl | kSpeakerTfr | kSpeakerTrl | kSpeakerTrr;
// Same value as k51_4: the nine speakers of k90 and the Lfe, ten channels in all.
inline constexpr SpeakerArrangement k91 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                          kSpeakerRs | kSpeakerTfl | kSpeakerTfr | kSpeakerTrl | kSpeakerTrr;
inline constexpr SpeakerArrangement k51_4 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                            kSpeakerRs | kSpeakerTfl | kSpeakerTfr | kSpeakerTrl |
                                            kSpeakerTrr;
// The last part of the name counts the bottom speaker: Bfc, at bit 29, follows the top speakers as
// channel 9. In k51_4_1 it is channel 10.
inline constexpr SpeakerArrangement k50_4_1 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                              kSpeakerTfl | kSpeakerTfr | kSpeakerTrl | kSpeakerTrr |
                                              kSpeakerBfc;
inline constexpr SpeakerArrangement k51_4_1 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                              kSpeakerRs | kSpeakerTfl | kSpeakerTfr | kSpeakerTrl |
                                              kSpeakerTrr | kSpeakerBfc;
// The plain "_2" means the side pair Tsl and Tsr here, while in k50_2 and k51_2 it means the front
// pair Tfl and Tfr. The front version of this layout is k70_2_TF.
inline constexpr SpeakerArrangement k70_2 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                            kSpeakerSl | kSpeakerSr | kSpeakerTsl | kSpeakerTsr;
inline constexpr SpeakerArrangement k71_2 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                            kSpeakerRs | kSpeakerSl | kSpeakerSr | kSpeakerTsl | kSpeakerTsr;
// Same value as k71_2, so its top pair is Tsl and Tsr as well.
inline constexpr SpeakerArrangement k91Atmos = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                               kSpeakerRs | kSpeakerSl | kSpeakerSr | kSpeakerTsl |
                                               kSpeakerTsr;
// Tfl and Tfr take channels 7 and 8, the same places that Tsl and Tsr have in k70_2.
inline constexpr SpeakerArrangement k70_2_TF = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                               kSpeakerSl | kSpeakerSr | kSpeakerTfl | kSpeakerTfr;
inline constexpr SpeakerArrangement k71_2_TF = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                               kSpeakerRs | kSpeakerSl | kSpeakerSr | kSpeakerTfl |
                                               kSpeakerTfr;
// The third top speaker is the rear centre Trc, at bit 16, and becomes channel 9.
inline constexpr SpeakerArrangement k70_3 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                            kSpeakerSl | kSpeakerSr | kSpeakerTfl | kSpeakerTfr | kSpeakerTrc;
// Twelve channels. Besides Lfe this adds Lfe2, which at bit 18 comes after all the top speakers
// used here.
inline constexpr SpeakerArrangement k72_3 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                            kSpeakerRs | kSpeakerSl | kSpeakerSr | kSpeakerTfl | kSpeakerTfr |
                                            kSpeakerTrc | kSpeakerLfe2;
// The value is 0x2D637, and several of the hexadecimal masks below extend it with further bits.
inline constexpr SpeakerArrangement k70_4 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                            kSpeakerSl | kSpeakerSr | kSpeakerTfl | kSpeakerTfr |
                                            kSpeakerTrl | kSpeakerTrr;
inline constexpr SpeakerArrangement k71_4 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                            kSpeakerRs | kSpeakerSl | kSpeakerSr | kSpeakerTfl | kSpeakerTfr |
                                            kSpeakerTrl | kSpeakerTrr;
// Same value as k71_4, 0x2D63F.
inline constexpr SpeakerArrangement k111MPEG3D = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe |
                                                 kSpeakerLs | kSpeakerRs | kSpeakerSl | kSpeakerSr |
                                                 kSpeakerTfl | kSpeakerTfr | kSpeakerTrl | kSpeakerTrr;
// Reading the digits from the right: 7 is L R C, 3 is Ls Rs, 6 is Sl Sr, D is Tfl Tfr Trl, 2 is
// Trr, and the leading 3 is Tsl Tsr. That makes 13 channels, seven main and six top, with the side
// tops last at channels 11 and 12.
inline constexpr SpeakerArrangement k70_6 = 0x302D637uLL;
// The last digit changes from 7 to F, which adds Lfe (bit 3). The same step separates the other
// x.0 and x.1 pairs of masks down to k91_6_W.
inline constexpr SpeakerArrangement k71_6 = 0x302D63FuLL;
// The second digit from the right is F: Ls Rs Lc Rc. Together with L R C and Sl Sr that gives the
// nine main speakers, and 0x2D000 supplies the four top ones.
inline constexpr SpeakerArrangement k90_4 = 0x2D6F7uLL;
inline constexpr SpeakerArrangement k91_4 = 0x2D6FFuLL;
// k90_4 with 0x3000000 added, the bits of Tsl and Tsr: 15 channels.
inline constexpr SpeakerArrangement k90_6 = 0x302D6F7uLL;
inline constexpr SpeakerArrangement k91_6 = 0x302D6FFuLL;
// Here the nine main speakers are the seven of k70_4 and the wide pair, bits 59 and 60, in place
// of Lc and Rc. It has 13 channels like k90_4, but different ones: Lw and Rw stand at the end, not
// among the main speakers.
inline constexpr SpeakerArrangement k90_4_W = 0x180000000002D637uLL;
inline constexpr SpeakerArrangement k91_4_W = 0x180000000002D63FuLL;
// Tsl and Tsr are channels 11 and 12, which pushes Lw and Rw to 13 and 14.
inline constexpr SpeakerArrangement k90_6_W = 0x180000000302D637uLL;
inline constexpr SpeakerArrangement k91_6_W = 0x180000000302D63FuLL;
// Same value as k50_5. Tc has the lowest bit of the top speakers and is channel 5, ahead of Tfl at
// channel 6.
inline constexpr SpeakerArrangement k100 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                           kSpeakerTc | kSpeakerTfl | kSpeakerTfr | kSpeakerTrl | kSpeakerTrr;
inline constexpr SpeakerArrangement k50_5 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                            kSpeakerTc | kSpeakerTfl | kSpeakerTfr | kSpeakerTrl |
                                            kSpeakerTrr;
// The value is shared with k101MPEG3D and k51_5: eleven channels, with Tc at channel 6.
inline constexpr SpeakerArrangement k101 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                           kSpeakerRs | kSpeakerTc | kSpeakerTfl | kSpeakerTfr | kSpeakerTrl |
                                           kSpeakerTrr;
inline constexpr SpeakerArrangement k101MPEG3D = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe |
                                                 kSpeakerLs | kSpeakerRs | kSpeakerTc | kSpeakerTfl |
                                                 kSpeakerTfr | kSpeakerTrl | kSpeakerTrr;
inline constexpr SpeakerArrangement k51_5 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                            kSpeakerRs | kSpeakerTc | kSpeakerTfl | kSpeakerTfr |
                                            kSpeakerTrl | kSpeakerTrr;
// Same value as k52_5. Compared with k101 it has Tfc instead of Tc and adds Lfe2, giving twelve
// channels.
inline constexpr SpeakerArrangement k102 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                           kSpeakerRs | kSpeakerTfl | kSpeakerTfc | kSpeakerTfr |
                                           kSpeakerTrl | kSpeakerTrr | kSpeakerLfe2;
inline constexpr SpeakerArrangement k52_5 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                            kSpeakerRs | kSpeakerTfl | kSpeakerTfc | kSpeakerTfr |
                                            kSpeakerTrl | kSpeakerTrr | kSpeakerLfe2;
// Uses both Tc and Tfc, which are not adjacent: Tfl lies between them, so Tc is channel 5, Tfl 6
// and Tfc 7. k50_6 is the same value.
inline constexpr SpeakerArrangement k110 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                           kSpeakerTc | kSpeakerTfl | kSpeakerTfc | kSpeakerTfr |
                                           kSpeakerTrl | kSpeakerTrr;
inline constexpr SpeakerArrangement k50_6 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                            kSpeakerTc | kSpeakerTfl | kSpeakerTfc | kSpeakerTfr |
                                            kSpeakerTrl | kSpeakerTrr;
// Same value as k51_6: k110 and the Lfe, twelve channels.
inline constexpr SpeakerArrangement k111 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                           kSpeakerRs | kSpeakerTc | kSpeakerTfl | kSpeakerTfc | kSpeakerTfr |
                                           kSpeakerTrl | kSpeakerTrr;
inline constexpr SpeakerArrangement k51_6 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLfe | kSpeakerLs |
                                            kSpeakerRs | kSpeakerTc | kSpeakerTfl | kSpeakerTfc |
                                            kSpeakerTfr | kSpeakerTrl | kSpeakerTrr;
// From the right: F is L R C Lfe, F is Ls Rs Lc Rc, 0 leaves out S, Sl, Sr and Tc, F is Tfl Tfc
// Tfr Trl, and 6 is Trr Lfe2. Of the 14 channels two are LFEs, hence 12 and 2. k72_5 is the same
// value.
inline constexpr SpeakerArrangement k122 = 0x6F0FFuLL;
inline constexpr SpeakerArrangement k72_5 = 0x6F0FFuLL;
// The digit E is Sl Sr Tc (bits 9 to 11) and F is Tfl Tfc Tfr Trl. With L R C, Ls Rs and Trr that
// makes 13 channels.
inline constexpr SpeakerArrangement k130 = 0x2FE37uLL;
inline constexpr SpeakerArrangement k131 = 0x2FE3FuLL;
// The last digit is 3, so there is L and R but no C. The upper digits add the bottom speakers: 5
// is Bfl Bfr, 8 is Brl and 2 is Brr. Fourteen channels split into six main, four top and four
// bottom; k60_4_4 is the same value.
inline constexpr SpeakerArrangement k140 = 0x285002D633uLL;
inline constexpr SpeakerArrangement k60_4_4 = 0x285002D633uLL;
// Bits 0 to 17 without Lfe give 17 channels, Tsl and Tsr two more, and Bfl Bfc Bfr three more: 22.
// k100_9_3 is the same value and splits them into ten, nine and three.
inline constexpr SpeakerArrangement k220 = 0x7303FFF7uLL;
inline constexpr SpeakerArrangement k100_9_3 = 0x7303FFF7uLL;
// k220 with bits 3 and 18 added, Lfe and Lfe2: 24 channels. k102_9_3 is the same value.
inline constexpr SpeakerArrangement k222 = 0x7307FFFFuLL;
inline constexpr SpeakerArrangement k102_9_3 = 0x7307FFFFuLL;
// The leading 7 is Bfl Bfc Bfr, and F followed by 2 to its left is the five top speakers Tfl Tfc
// Tfr Trl Trr. With L R C Ls Rs that is 13 channels.
inline constexpr SpeakerArrangement k50_5_3 = 0x7002F037uLL;
inline constexpr SpeakerArrangement k51_5_3 = 0x7002F03FuLL;
// The top pair is Tsl and Tsr, unlike in k50_2, where it is Tfl and Tfr. Removing the bottom pair
// from this mask gives k50_2_TS.
inline constexpr SpeakerArrangement k50_2_2 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                              kSpeakerTsl | kSpeakerTsr | kSpeakerBfl | kSpeakerBfr;
inline constexpr SpeakerArrangement k50_4_2 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                              kSpeakerTfl | kSpeakerTfr | kSpeakerTrl | kSpeakerTrr |
                                              kSpeakerBfl | kSpeakerBfr;
// k70_4 with 0x50000000 added, the bits of Bfl and Bfr, which become channels 11 and 12.
inline constexpr SpeakerArrangement k70_4_2 = 0x5002D637uLL;
// Ten channels like k50_5, but with Tfc instead of Tc. Channel 5 is therefore Tfl here and Tc
// there.
inline constexpr SpeakerArrangement k50_5_Sony = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                                 kSpeakerTfl | kSpeakerTfc | kSpeakerTfr | kSpeakerTrl |
                                                 kSpeakerTrr;
// Has neither L nor R: channel 0 is C, followed by S, Sl and Sr. Code that treats the first two
// channels as a stereo pair does not fit this layout.
inline constexpr SpeakerArrangement k40_2_2 =
    kSpeakerC | kSpeakerS | kSpeakerSl | kSpeakerSr | kSpeakerTsl | kSpeakerTsr | kSpeakerBsl | kSpeakerBsr;
inline constexpr SpeakerArrangement k40_4_2 = kSpeakerL | kSpeakerR | kSpeakerLs | kSpeakerRs | kSpeakerTfl |
                                              kSpeakerTfr | kSpeakerTrl | kSpeakerTrr | kSpeakerBfl |
                                              kSpeakerBfr;
inline constexpr SpeakerArrangement k50_3_2 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerLs | kSpeakerRs |
                                              kSpeakerTfl | kSpeakerTfc | kSpeakerTfr | kSpeakerBfl |
                                              kSpeakerBfr;
// There are no Ls and Rs, so the top speakers begin directly after C, with Tfl at channel 3.
inline constexpr SpeakerArrangement k30_5_2 = kSpeakerL | kSpeakerR | kSpeakerC | kSpeakerTfl | kSpeakerTfc |
                                              kSpeakerTfr | kSpeakerTrl | kSpeakerTrr | kSpeakerBfl |
                                              kSpeakerBfr;
// Brl and Brr are bits 35 and 37, beyond the reach of a 32-bit mask. They are the last two of
// twelve channels.
inline constexpr SpeakerArrangement k40_4_4 = kSpeakerL | kSpeakerR | kSpeakerLs | kSpeakerRs | kSpeakerTfl |
                                              kSpeakerTfr | kSpeakerTrl | kSpeakerTrr | kSpeakerBfl |
                                              kSpeakerBfr | kSpeakerBrl | kSpeakerBrr;
// k40_4_4 with C added, 13 channels. C becomes channel 2 and every later speaker moves up by one.
inline constexpr SpeakerArrangement k50_4_4 = 0x285002D037uLL;

inline constexpr CString kStringEmpty = "";
// These display names are associated with the masks by constant name only, and the names do not
// always correspond exactly, as the next ones show.
inline constexpr CString kStringMono = "Mono";
inline constexpr CString kStringStereo = "Stereo";
inline constexpr CString kStringStereoWide = "Stereo (Lw Rw)";
// This is the text for kStereoSurround, and kStringStereoC below is the one for kStereoCenter. The
// rear top pair has its own text, kStringStereoTR.
inline constexpr CString kStringStereoR = "Stereo (Ls Rs)";
inline constexpr CString kStringStereoC = "Stereo (Lc Rc)";
inline constexpr CString kStringStereoSide = "Stereo (Sl Sr)";
inline constexpr CString kStringStereoCLfe = "Stereo (C LFE)";
inline constexpr CString kStringStereoTF = "Stereo (Tfl Tfr)";
// The final S belongs to TS here, so this is a display name; the matching speaker list is
// kStringStereoTSS.
inline constexpr CString kStringStereoTS = "Stereo (Tsl Tsr)";
inline constexpr CString kStringStereoTR = "Stereo (Trl Trr)";
inline constexpr CString kStringStereoBF = "Stereo (Bfl Bfr)";
inline constexpr CString kStringCineFront = "Cine Front";
inline constexpr CString kString30Cine = "LRC";
inline constexpr CString kString30Music = "LRS";
inline constexpr CString kString31Cine = "LRC+LFE";
inline constexpr CString kString31Music = "LRS+LFE";
inline constexpr CString kString40Cine = "LRCS";
// Names a mask with L R Ls Rs; the other four-channel layout, with C and S, is "LRCS".
inline constexpr CString kString40Music = "Quadro";
inline constexpr CString kString41Cine = "LRCS+LFE";
inline constexpr CString kString41Music = "Quadro+LFE";
inline constexpr CString kString50 = "5.0";
inline constexpr CString kString51 = "5.1";
inline constexpr CString kString60Cine = "6.0 Cine";
inline constexpr CString kString60Music = "6.0 Music";
inline constexpr CString kString61Cine = "6.1 Cine";
inline constexpr CString kString61Music = "6.1 Music";
// The texts ending in Old are second spellings of the same layout. Code that reads a name back
// into a mask may meet either one, while code that shows a mask needs only one of them.
inline constexpr CString kString70Cine = "7.0 SDDS";
inline constexpr CString kString70CineOld = "7.0 Cine (SDDS)";
inline constexpr CString kString70Music = "7.0";
inline constexpr CString kString70MusicOld = "7.0 Music (Dolby)";
inline constexpr CString kString71Cine = "7.1 SDDS";
inline constexpr CString kString71CineOld = "7.1 Cine (SDDS)";
inline constexpr CString kString71Music = "7.1";
inline constexpr CString kString71MusicOld = "7.1 Music (Dolby)";
inline constexpr CString kString71CineTopCenter = "7.1 Cine Top Center";
inline constexpr CString kString71CineCenterHigh = "7.1 Cine Center High";
inline constexpr CString kString71CineFullRear = "7.1 Cine Full Rear";
inline constexpr CString kString51_2 = "5.1.2";
inline constexpr CString kString50_2 = "5.0.2";
inline constexpr CString kString50_2TopSide = "5.0.2 Top Side";
inline constexpr CString kString51_2TopSide = "5.1.2 Top Side";
inline constexpr CString kString71Proximity = "7.1 Proximity";
inline constexpr CString kString80Cine = "8.0 Cine";
inline constexpr CString kString80Music = "8.0 Music";
// Covers k80Cube as well, since that mask equals k40_4.
inline constexpr CString kString40_4 = "8.0 Cube";
inline constexpr CString kString81Cine = "8.1 Cine";
inline constexpr CString kString81Music = "8.1 Music";
inline constexpr CString kString90Cine = "9.0 Cine";
inline constexpr CString kString91Cine = "9.1 Cine";
inline constexpr CString kString100Cine = "10.0 Cine";
inline constexpr CString kString101Cine = "10.1 Cine";
inline constexpr CString kString52_5 = "5.2.5";
// The text gives the totals, twelve speakers and two LFEs, while the constant is named after the
// split form of the same mask.
inline constexpr CString kString72_5 = "12.2";
inline constexpr CString kString50_4 = "5.0.4";
inline constexpr CString kString51_4 = "5.1.4";
inline constexpr CString kString50_4_1 = "5.0.4.1";
inline constexpr CString kString51_4_1 = "5.1.4.1";
// Stands for the layout with Tsl and Tsr. In "5.0.2" the same final 2 stands for Tfl and Tfr, so
// the top pair cannot be told from the number.
inline constexpr CString kString70_2 = "7.0.2";
inline constexpr CString kString71_2 = "7.1.2";
inline constexpr CString kString70_2_TF = "7.0.2 Top Front";
inline constexpr CString kString71_2_TF = "7.1.2 Top Front";
inline constexpr CString kString70_3 = "7.0.3";
inline constexpr CString kString72_3 = "7.2.3";
inline constexpr CString kString70_4 = "7.0.4";
inline constexpr CString kString71_4 = "7.1.4";
inline constexpr CString kString70_6 = "7.0.6";
inline constexpr CString kString71_6 = "7.1.6";
// The ITU texts belong to the masks with Lc and Rc. The plain "9.0.4" further down is the text of
// the _W mask with Lw and Rw, so dropping the suffix from either changes which speakers are meant.
inline constexpr CString kString90_4 = "9.0.4 ITU";
inline constexpr CString kString91_4 = "9.1.4 ITU";
inline constexpr CString kString90_6 = "9.0.6 ITU";
inline constexpr CString kString91_6 = "9.1.6 ITU";
inline constexpr CString kString90_4_W = "9.0.4";
inline constexpr CString kString91_4_W = "9.1.4";
inline constexpr CString kString90_6_W = "9.0.6";
inline constexpr CString kString91_6_W = "9.1.6";
// The number is the total of k50_5, five main and five top speakers; this and the similar texts
// below do not show the split.
inline constexpr CString kString50_5 = "10.0 Auro-3D";
inline constexpr CString kString51_5 = "10.1 Auro-3D";
inline constexpr CString kString50_6 = "11.0 Auro-3D";
inline constexpr CString kString51_6 = "11.1 Auro-3D";
inline constexpr CString kString130 = "13.0 Auro-3D";
inline constexpr CString kString131 = "13.1 Auro-3D";
inline constexpr CString kString41_4_1 = "8.1 MPEG";
inline constexpr CString kString60_4_4 = "14.0";
inline constexpr CString kString220 = "22.0";
inline constexpr CString kString222 = "22.2";
inline constexpr CString kString50_5_3 = "5.0.5.3";
inline constexpr CString kString51_5_3 = "5.1.5.3";
inline constexpr CString kString50_2_2 = "5.0.2.2";
inline constexpr CString kString50_4_2 = "5.0.4.2";
inline constexpr CString kString70_4_2 = "7.0.4.2";
inline constexpr CString kString50_5_Sony = "5.0.5 Sony";
inline constexpr CString kString40_2_2 = "4.0.3.2";
inline constexpr CString kString40_4_2 = "4.0.4.2";
inline constexpr CString kString50_3_2 = "5.0.3.2";
inline constexpr CString kString30_5_2 = "3.0.5.2";
inline constexpr CString kString40_4_4 = "4.0.4.4";
inline constexpr CString kString50_4_4 = "5.0.4.4";
// The digit is the ambisonic order, not a channel count: "1OA" has 4 channels and "7OA" has 64.
inline constexpr CString kStringAmbi1stOrder = "1OA";
inline constexpr CString kStringAmbi2cdOrder = "2OA";
inline constexpr CString kStringAmbi3rdOrder = "3OA";
inline constexpr CString kStringAmbi4thOrder = "4OA";
inline constexpr CString kStringAmbi5thOrder = "5OA";
inline constexpr CString kStringAmbi6thOrder = "6OA";
inline constexpr CString kStringAmbi7thOrder = "7OA";
// From here on the texts are speaker lists, separated by single spaces. For a list such as "L R C
// LFE Ls Rs", the position of an entry is its channel number in the matching mask.
inline constexpr CString kStringMonoS = "M";
inline constexpr CString kStringStereoS = "L R";
inline constexpr CString kStringStereoWideS = "Lw Rw";
inline constexpr CString kStringStereoRS = "Ls Rs";
inline constexpr CString kStringStereoCS = "Lc Rc";
inline constexpr CString kStringStereoSS = "Sl Sr";
inline constexpr CString kStringStereoCLfeS = "C LFE";
inline constexpr CString kStringStereoTFS = "Tfl Tfr";
inline constexpr CString kStringStereoTSS = "Tsl Tsr";
inline constexpr CString kStringStereoTRS = "Trl Trr";
inline constexpr CString kStringStereoBFS = "Bfl Bfr";
inline constexpr CString kStringCineFrontS = "L R C Lc Rc";
inline constexpr CString kString30CineS = "L R C";
inline constexpr CString kString30MusicS = "L R S";
inline constexpr CString kString31CineS = "L R C LFE";
inline constexpr CString kString31MusicS = "L R LFE S";
inline constexpr CString kString40CineS = "L R C S";
inline constexpr CString kString40MusicS = "L R Ls Rs";
inline constexpr CString kString41CineS = "L R C LFE S";
inline constexpr CString kString41MusicS = "L R LFE Ls Rs";
inline constexpr CString kString50S = "L R C Ls Rs";
inline constexpr CString kString51S = "L R C LFE Ls Rs";
// Bit 8 is spelled Cs here, but S in the LRS and LRCS lists above. Code matching these tokens has
// to map both to the same speaker.
inline constexpr CString kString60CineS = "L R C Ls Rs Cs";
inline constexpr CString kString60MusicS = "L R Ls Rs Sl Sr";
inline constexpr CString kString61CineS = "L R C LFE Ls Rs Cs";
inline constexpr CString kString61MusicS = "L R LFE Ls Rs Sl Sr";
inline constexpr CString kString70CineS = "L R C Ls Rs Lc Rc";
inline constexpr CString kString70MusicS = "L R C Ls Rs Sl Sr";
inline constexpr CString kString71CineS = "L R C LFE Ls Rs Lc Rc";
inline constexpr CString kString71MusicS = "L R C LFE Ls Rs Sl Sr";
// Cs comes after Lc and Rc, following the bits, although the count of main speakers might suggest
// it beside Ls and Rs.
inline constexpr CString kString80CineS = "L R C Ls Rs Lc Rc Cs";
inline constexpr CString kString80MusicS = "L R C Ls Rs Cs Sl Sr";
inline constexpr CString kString81CineS = "L R C LFE Ls Rs Lc Rc Cs";
inline constexpr CString kString81MusicS = "L R C LFE Ls Rs Cs Sl Sr";
inline constexpr CString kString40_4S = "L R Ls Rs Tfl Tfr Trl Trr";
inline constexpr CString kString71CineTopCenterS = "L R C LFE Ls Rs Cs Tc";
inline constexpr CString kString71CineCenterHighS = "L R C LFE Ls Rs Cs Tfc";
inline constexpr CString kString71CineFullRearS = "L R C LFE Ls Rs Lcs Rcs";
inline constexpr CString kString50_2S = "L R C Ls Rs Tfl Tfr";
inline constexpr CString kString51_2S = "L R C LFE Ls Rs Tfl Tfr";
inline constexpr CString kString50_2TopSideS = "L R C Ls Rs Tsl Tsr";
inline constexpr CString kString51_2TopSideS = "L R C LFE Ls Rs Tsl Tsr";
inline constexpr CString kString71ProximityS = "L R C LFE Ls Rs Pl Pr";
inline constexpr CString kString90CineS = "L R C Ls Rs Lc Rc Sl Sr";
inline constexpr CString kString91CineS = "L R C LFE Ls Rs Lc Rc Sl Sr";
inline constexpr CString kString100CineS = "L R C Ls Rs Lc Rc Cs Sl Sr";
inline constexpr CString kString101CineS = "L R C LFE Ls Rs Lc Rc Cs Sl Sr";
inline constexpr CString kString50_4S = "L R C Ls Rs Tfl Tfr Trl Trr";
inline constexpr CString kString51_4S = "L R C LFE Ls Rs Tfl Tfr Trl Trr";
inline constexpr CString kString50_4_1S = "L R C Ls Rs Tfl Tfr Trl Trr Bfc";
inline constexpr CString kString51_4_1S = "L R C LFE Ls Rs Tfl Tfr Trl Trr Bfc";
inline constexpr CString kString70_2S = "L R C Ls Rs Sl Sr Tsl Tsr";
inline constexpr CString kString71_2S = "L R C LFE Ls Rs Sl Sr Tsl Tsr";
inline constexpr CString kString70_2_TFS = "L R C Ls Rs Sl Sr Tfl Tfr";
inline constexpr CString kString71_2_TFS = "L R C LFE Ls Rs Sl Sr Tfl Tfr";
inline constexpr CString kString70_3S = "L R C Ls Rs Sl Sr Tfl Tfr Trc";
// LFE and LFE2 stand apart at positions 3 and 11, as their bits 3 and 18 require.
inline constexpr CString kString72_3S = "L R C LFE Ls Rs Sl Sr Tfl Tfr Trc LFE2";
inline constexpr CString kString70_4S = "L R C Ls Rs Sl Sr Tfl Tfr Trl Trr";
inline constexpr CString kString71_4S = "L R C LFE Ls Rs Sl Sr Tfl Tfr Trl Trr";
inline constexpr CString kString70_6S = "L R C Ls Rs Sl Sr Tfl Tfr Trl Trr Tsl Tsr";
inline constexpr CString kString71_6S = "L R C LFE Ls Rs Sl Sr Tfl Tfr Trl Trr Tsl Tsr";
inline constexpr CString kString90_4S = "L R C Ls Rs Lc Rc Sl Sr Tfl Tfr Trl Trr";
inline constexpr CString kString91_4S = "L R C LFE Ls Rs Lc Rc Sl Sr Tfl Tfr Trl Trr";
inline constexpr CString kString90_6S = "L R C Ls Rs Lc Rc Sl Sr Tfl Tfr Trl Trr Tsl Tsr";
inline constexpr CString kString91_6S = "L R C LFE Ls Rs Lc Rc Sl Sr Tfl Tfr Trl Trr Tsl Tsr";
// Lists Lw and Rw at the end, where their high bits put them, and has no Lc or Rc. The list for
// kString90_4 has Lc and Rc at positions 5 and 6.
inline constexpr CString kString90_4_WS = "L R C Ls Rs Sl Sr Tfl Tfr Trl Trr Lw Rw";
inline constexpr CString kString91_4_WS = "L R C LFE Ls Rs Sl Sr Tfl Tfr Trl Trr Lw Rw";
inline constexpr CString kString90_6_WS = "L R C Ls Rs Sl Sr Tfl Tfr Trl Trr Tsl Tsr Lw Rw";
inline constexpr CString kString91_6_WS = "L R C LFE Ls Rs Sl Sr Tfl Tfr Trl Trr Tsl Tsr Lw Rw";
inline constexpr CString kString50_5S = "L R C Ls Rs Tc Tfl Tfr Trl Trr";
inline constexpr CString kString51_5S = "L R C LFE Ls Rs Tc Tfl Tfr Trl Trr";
inline constexpr CString kString50_5_SonyS = "L R C Ls Rs Tfl Tfc Tfr Trl Trr";
inline constexpr CString kString50_6S = "L R C Ls Rs Tc Tfl Tfc Tfr Trl Trr";
inline constexpr CString kString51_6S = "L R C LFE Ls Rs Tc Tfl Tfc Tfr Trl Trr";
inline constexpr CString kString130S = "L R C Ls Rs Sl Sr Tc Tfl Tfc Tfr Trl Trr";
inline constexpr CString kString131S = "L R C LFE Ls Rs Sl Sr Tc Tfl Tfc Tfr Trl Trr";
inline constexpr CString kString52_5S = "L R C LFE Ls Rs Tfl Tfc Tfr Trl Trr LFE2";
// Contains Lc and Rc but not Sl and Sr, in agreement with the mask 0x6F0FF.
inline constexpr CString kString72_5S = "L R C LFE Ls Rs Lc Rc Tfl Tfc Tfr Trl Trr LFE2";
inline constexpr CString kString41_4_1S = "L R LFE Ls Rs Tfl Tfc Tfr Bfc";
inline constexpr CString kString30_5_2S = "L R C Tfl Tfc Tfr Trl Trr Bfl Bfr";
inline constexpr CString kString40_2_2S = "C Sl Sr Cs Tfc Tsl Tsr Trc";
inline constexpr CString kString40_4_2S = "L R Ls Rs Tfl Tfr Trl Trr Bfl Bfr";
inline constexpr CString kString40_4_4S = "L R Ls Rs Tfl Tfr Trl Trr Bfl Bfr Brl Brr";
inline constexpr CString kString50_4_4S = "L R C Ls Rs Tfl Tfr Trl Trr Bfl Bfr Brl Brr";
// Starts L R Ls Rs: without C the first surround is already channel 2.
inline constexpr CString kString60_4_4S = "L R Ls Rs Sl Sr Tfl Tfr Trl Trr Bfl Bfr Brl Brr";
inline constexpr CString kString50_5_3S = "L R C Ls Rs Tfl Tfc Tfr Trl Trr Bfl Bfc Bfr";
inline constexpr CString kString51_5_3S = "L R C LFE Ls Rs Tfl Tfc Tfr Trl Trr Bfl Bfc Bfr";
inline constexpr CString kString50_2_2S = "L R C Ls Rs Tsl Tsr Bfl Bfr";
inline constexpr CString kString50_3_2S = "L R C Ls Rs Tfl Tfc Tfr Bfl Bfr";
inline constexpr CString kString50_4_2S = "L R C Ls Rs Tfl Tfr Trl Trr Bfl Bfr";
inline constexpr CString kString70_4_2S = "L R C Ls Rs Sl Sr Tfl Tfr Trl Trr Bfl Bfr";
// The first 19 entries match bits 0 to 18, so position and bit number agree up to LFE2. Bits 19 to
// 23 are unused in this mask, and Tsl, at bit 24, is therefore position 19.
inline constexpr CString kString222S =
    "L R C LFE Ls Rs Lc Rc Cs Sl Sr Tc Tfl Tfc Tfr Trl Trc Trr LFE2 Tsl Tsr Bfl Bfc Bfr";
// Without the first LFE, Ls is position 3 instead of 4, and without LFE2 the entries from Tsl on
// are two lower than in the 22.2 list.
inline constexpr CString kString220S =
    "L R C Ls Rs Lc Rc Cs Sl Sr Tc Tfl Tfc Tfr Trl Trc Trr Tsl Tsr Bfl Bfc Bfr";
// The ambisonic lists hold ACN numbers in place of speaker names; position and number are equal.
inline constexpr CString kStringAmbi1stOrderS = "0 1 2 3";
inline constexpr CString kStringAmbi2cdOrderS = "0 1 2 3 4 5 6 7 8";
inline constexpr CString kStringAmbi3rdOrderS = "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";
// From the fourth order on the list is written as a range, both ends included: 0..24 is 25
// channels. Splitting at spaces, which works for the other lists, yields a single entry here.
inline constexpr CString kStringAmbi4thOrderS = "0..24";
inline constexpr CString kStringAmbi5thOrderS = "0..35";
inline constexpr CString kStringAmbi6thOrderS = "0..48";
inline constexpr CString kStringAmbi7thOrderS = "0..63";
} // namespace SpeakerArr

} // namespace Vst
} // namespace Steinberg
