/*
 * Checks the NKS lists of modes and types for instruments (effect 0) and effects (effect 1) by
 * their sizes, by single names and by a walk over the type rows. The versions 0, 1 and 2 stand for
 * NKS 1.0, 1.5 and 2.0, and a name can be right in one and wrong in another. Lookups are exact, so
 * the tables hold near misses on purpose.
 */
#include "AM_Files/NKS_Taxonomy.h"

#include <gtest/gtest.h>

namespace
{

// The sizes catch a lost or added row that the single lookups below would miss. Versions outside 0
// to 2, here 3 and -1, give empty lists.
TEST(NksTaxonomy, ListSizes)
{
    struct Case
    {
        int effect, version;
        std::size_t modes, types;
    };
    for (const Case& c : {Case{0, 0, 19, 181}, Case{1, 0, 13, 130}, Case{0, 1, 44, 222}, Case{1, 1, 13, 129},
                          Case{0, 2, 46, 222}, Case{1, 2, 13, 129}, Case{0, 3, 0, 0}, Case{1, -1, 0, 0}})
    {
        EXPECT_EQ(NKS_Taxonomy::modeList(c.effect, c.version).size(), c.modes) << c.effect << " " << c.version;
        EXPECT_EQ(NKS_Taxonomy::typeList(c.effect, c.version).size(), c.types) << c.effect << " " << c.version;
    }
}

// One expectation per known version; version 3 needs no column, as it has to refuse every mode.
struct ModeCase
{
    const char* mode;
    int effect;
    bool v10, v15, v20;
};

// Letter case, a trailing blank and the blanks around a slash all count: "Glide/Pitch Mod" holds
// up to version 1, "Glide / Pitch Mod" from version 2. "Bass" is a mode for effects but not for
// instruments.
TEST(NksTaxonomy, Modes)
{
    for (const ModeCase& c : {ModeCase{"Glide/Pitch Mod", 0, true, true, false},
                              ModeCase{"Glide / Pitch Mod", 0, false, false, true},
                              ModeCase{"Mono Aftertouch", 0, false, false, true},
                              ModeCase{"Poly Aftertouch", 0, false, false, true},
                              ModeCase{"Poly Aftertouch", 1, false, false, false},
                              ModeCase{"Tempo-synced", 0, true, true, true}, ModeCase{"Airy", 0, false, true, true},
                              ModeCase{"Bass", 1, true, true, true}, ModeCase{"Bass", 0, false, false, false},
                              ModeCase{"bass", 1, false, false, false}, ModeCase{"Bass ", 1, false, false, false},
                              ModeCase{"", 0, false, false, false}, ModeCase{"", 1, false, false, false}})
    {
        EXPECT_EQ(NKS_Taxonomy::isCorrectMode(c.mode, c.effect, 0), c.v10) << c.mode << " " << c.effect;
        EXPECT_EQ(NKS_Taxonomy::isCorrectMode(c.mode, c.effect, 1), c.v15) << c.mode << " " << c.effect;
        EXPECT_EQ(NKS_Taxonomy::isCorrectMode(c.mode, c.effect, 2), c.v20) << c.mode << " " << c.effect;
        EXPECT_FALSE(NKS_Taxonomy::isCorrectMode(c.mode, c.effect, 3));
    }
}

// The v15 column serves for version 2 as well, where the same answers are expected.
struct TypeCase
{
    const char* type;
    const char* subType;
    int effect;
    bool v10, v15;
};

// An empty sub-type asks for the row of the type alone. "Surround" for effects has that row but
// refuses its own name as sub-type, while "Specialized Resample" in version 0 accepts "Resample"
// but not the type alone.
TEST(NksTaxonomy, Types)
{
    for (const TypeCase& c : {
             TypeCase{"Plucked Strings", "koto", 0, true, false},
             TypeCase{"Plucked Strings", "Koto", 0, false, true},
             TypeCase{"Brass", "", 0, false, true},
             TypeCase{"Bass", "", 0, true, true},
             TypeCase{"Bass", "", 1, false, false},
             TypeCase{"Amps & Cabinets", "Bass", 1, true, true},
             TypeCase{"Specialized Resample", "Resample", 1, true, false},
             TypeCase{"Specialized Resample", "", 1, false, false},
             TypeCase{"Specialized", "Resample", 1, false, true},
             TypeCase{"Utilities", "Tuner", 1, true, false},
             TypeCase{"Reverb", "Plates", 1, true, false},
             TypeCase{"Reverb", "Plate", 1, false, true},
             TypeCase{"Multitrack", "Ambient/Electronica", 0, true, false},
             TypeCase{"Multitrack", "Ambient / Electronica", 0, false, true},
             TypeCase{"Surround", "", 1, true, true},
             TypeCase{"Surround", "Surround", 1, false, false},
             TypeCase{"", "", 0, false, false},
         })
    {
        EXPECT_EQ(NKS_Taxonomy::isCorrectType(c.type, c.subType, c.effect, 0), c.v10) << c.type << "/" << c.subType;
        EXPECT_EQ(NKS_Taxonomy::isCorrectType(c.type, c.subType, c.effect, 1), c.v15) << c.type << "/" << c.subType;
        EXPECT_EQ(NKS_Taxonomy::isCorrectType(c.type, c.subType, c.effect, 2), c.v15) << c.type << "/" << c.subType;
        EXPECT_FALSE(NKS_Taxonomy::isCorrectType(c.type, c.subType, c.effect, 3));
    }
}

// Every type of every list has its type-alone row, except the two the vocabularies leave out.
TEST(NksTaxonomy, TypeAloneRows)
{
    for (int effect : {0, 1})
        for (int version : {0, 1})
            for (const auto& [type, sub] : NKS_Taxonomy::typeList(effect, version))
            {
                // Both exceptions belong to version 0. They are compared too, with false expected,
                // so the test also fails if their missing rows are added.
                const bool exception = (type == "Brass" && effect == 0 && version == 0) ||
                                       (type == "Specialized Resample" && effect == 1 && version == 0);
                EXPECT_EQ(NKS_Taxonomy::isCorrectType(type, "", effect, version), !exception) << type;
            }
}

} // namespace
