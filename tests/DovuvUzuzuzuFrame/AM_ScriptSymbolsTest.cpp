/*
 * Checks the script machine's symbols: how variables are created, found, limited in number,
 * retired with their scope and listed at teardown, and how functions are looked up. Most tests
 * build a ScriptRig, then call the symbol functions on its machine directly or run a section of
 * script text. They read the results from the machine's own storage arrays and from the messages
 * the rig collected. Messages are compared whole, line end included, so a reworded log line fails
 * here.
 */
#include "AM_ScriptTestRig.h"

#include "DovuvUzuzuzuFrame/AM_KeyWordMan.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(AM_ScriptSymbols, CreateVariableReusesOrRefuses)
{
    ScriptRig rig;
    AM_PScript* m = rig.machine.get();
    AM_Variable* a = createVariable(m, "a", 0, 0);
    ASSERT_NE(a, nullptr);
    // The same name with the same type hands back the existing record; the same name with type 1
    // is refused with null and a message, and the first variable stays as it was.
    EXPECT_EQ(createVariable(m, "a", 0, 0), a);
    EXPECT_EQ(createVariable(m, "a", 1, 0), nullptr);
    EXPECT_TRUE(rig.logged("ERROR can't redeclare variable a\n"));
    EXPECT_EQ(createVariable(m, "", 0, 0), nullptr);
    EXPECT_EQ(createVariable(m, "s", 18, 0), nullptr);
    EXPECT_TRUE(rig.logged("ERROR can't create variable s of type 18\n"));

    // A count above 0 turns type 1 into the array type, so the record's type differs from the code
    // passed in. The length is kept both in the record and in the machine, under the record's
    // index.
    AM_Variable* t = createVariable(m, "t", 1, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, AM_Script::kIntArray);
    EXPECT_EQ(t->count, 3);
    EXPECT_EQ(m->intArraySizes[t->index], 3);
    // Names are case-sensitive and kept per length.
    EXPECT_NE(createVariable(m, "A", 0, 0), a);
    EXPECT_EQ(findVisibleVariable(m, "a"), a);
}

TEST(AM_ScriptSymbols, StorageLimitsCountClosedScopes)
{
    ScriptRig rig;
    AM_PScript* m = rig.machine.get();
    openScope(m);
    for (int k = 0; k < 256; ++k)
    {
        AM_Variable* v = createVariable(m, ("f" + std::to_string(k)).c_str(), 0, 0);
        ASSERT_NE(v, nullptr) << k;
        // The variables are made without the compiler, so the test stamps the open scope's depth
        // on them itself; closing that scope then hides them.
        v->depth = m->scopeDepth;
    }
    closeScope(m);
    EXPECT_EQ(findVisibleVariable(m, "f0"), nullptr);
    // All 256 float slots are still taken by f0 to f255 although none of them can be found by name
    // any more, so float number 257 is refused.
    EXPECT_EQ(createVariable(m, "one_more", 0, 0), nullptr);
    EXPECT_TRUE(rig.logged("OUT OF MEMORY ERROR: can't create float one_more\n"));
    // Int storage is separate.
    EXPECT_NE(createVariable(m, "i", 1, 0), nullptr);

    // Arrays have their own limit: fa0 to fa15 fit even though plain float storage is full, and
    // the seventeenth is refused.
    for (int k = 0; k < 16; ++k)
        ASSERT_NE(createVariable(m, ("fa" + std::to_string(k)).c_str(), 0, 2), nullptr);
    EXPECT_EQ(createVariable(m, "fa16", 0, 2), nullptr);
    EXPECT_TRUE(rig.logged("OUT OF MEMORY ERROR: can't create float array fa16\n"));
}

TEST(AM_ScriptSymbols, ArraysHaveAMemoryCeiling)
{
    ScriptRig rig;
    // A declared size of eight digits must not make the process allocate 400 MB.
    rig.section("float big[99999999]; ?>");
    EXPECT_EQ(rig.lastError(), -15);
    EXPECT_TRUE(rig.logged("OUT OF MEMORY ERROR: can't create float array big[ 99999999 ]\n"));
    // The failed array used up its slot.
    EXPECT_EQ(rig.machine->counts[AM_Script::kFloatArray], 1);
    // A failed section leaves the machine usable. Index 999 is the last element of 1000.
    rig.section("int ok[1000]; ok[999] = 5; int r = ok[999]; ?>");
    EXPECT_EQ(rig.i("r"), 5);
}

TEST(AM_ScriptSymbols, ScopesHideAndRetire)
{
    ScriptRig rig;
    // The inner t ends with its block, so the second declaration of t is no redeclaration. The
    // block copies 4 into x before it closes.
    rig.section("float x; { float t = 4; x = t; } float t = 9; ?>");
    ASSERT_EQ(rig.lastError(), 0);
    EXPECT_FLOAT_EQ(rig.f("x"), 4.0f);
    AM_Variable* visible = rig.var("t");
    ASSERT_NE(visible, nullptr);
    ASSERT_NE(rig.machine->retired, nullptr);
    EXPECT_STREQ(rig.machine->retired->name, "t");
    // The retired one keeps its storage and value under a different index.
    EXPECT_NE(rig.machine->retired->index, visible->index);
    EXPECT_FLOAT_EQ(rig.machine->floatVars[rig.machine->retired->index], 4.0f);
    EXPECT_EQ(rig.machine->scopeDepth, 0);
    EXPECT_EQ(rig.machine->scope->counter, 1);
}

TEST(AM_ScriptSymbols, VariablesPersistAcrossSections)
{
    ScriptRig rig;
    rig.section("int n = 2; ?>");
    rig.section("n = n * 21; ?>");
    EXPECT_EQ(rig.i("n"), 42);
}

TEST(AM_ScriptSymbols, TeardownLogsEveryVariable)
{
    ScriptRig rig;
    rig.section("int a[3] = {5, 6, 7}; float f = 1.5; int i = -4; { float gone = 2; } ?>");
    rig.messages.clear();
    // The rig's destructor calls this again, so it has to cope with a machine that is already
    // empty.
    releaseVariables(rig.machine.get());
    // Lists by name length, newest first in each, then the retired ones.
    std::vector<std::string> expected = {"i = -4\n",      "f = 1.50\n",    "a[  0 ] = 5\n",
                                         "a[  1 ] = 6\n", "a[  2 ] = 7\n", "gone = 2.00\n"};
    // The three live names all have length 1, so they appear as i, f, a, the reverse of their
    // declaration.
    EXPECT_EQ(rig.messages, expected);
    EXPECT_EQ(rig.keyWords.functions, nullptr);
    EXPECT_EQ(rig.keyWords.accessors, nullptr);
}

TEST(AM_ScriptSymbols, TypeWordsAndScopeCounter)
{
    int32_t code = -1;
    EXPECT_TRUE(parseTypeWord("float", &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(parseTypeWord("int", &code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(parseTypeWord("const", &code));
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(parseTypeWord("string", &code));
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(parseTypeWord("Float", &code));

    ExpScope s(nullptr);
    EXPECT_TRUE(s.isActive());
    EXPECT_TRUE(s.enter());
    EXPECT_TRUE(s.enter());
    // Two enters take two leaves: the first leave still reports true, the second reports false.
    EXPECT_TRUE(s.leave());
    EXPECT_FALSE(s.leave());
    EXPECT_FALSE(s.isMarked());
}

TEST(AM_ScriptSymbols, FunctionLookupOrder)
{
    ScriptRig rig;
    ASSERT_NE(rig.keyWords.functions, nullptr);
    EXPECT_STREQ(rig.keyWords.functions->name, "main");
    EXPECT_EQ(rig.keyWords.functions->next, nullptr);
    // Functions that are not in the list are found too, but their record carries no symbol.
    const AM_FunctionRecord* sinRow = rig.keyWords.findFunction("sin");
    ASSERT_NE(sinRow, nullptr);
    EXPECT_EQ(sinRow->symbol, nullptr);
    EXPECT_STREQ(sinRow->signature, "FF");
    EXPECT_EQ(rig.keyWords.findFunction("!"), nullptr);
    EXPECT_TRUE(rig.logged("Not found... returning NULL\n"));

    auto* older = new AM_Symbol;
    AM_Script::copyText(older->name, sizeof older->name, "f");
    older->signature[0] = 'I';
    older->count = 1;
    older->value = 3;
    auto* newer = new AM_Symbol;
    AM_Script::copyText(newer->name, sizeof newer->name, "f");
    newer->signature[0] = 'F';
    newer->count = 1;
    newer->value = 7;
    rig.keyWords.addFunction(older);
    rig.keyWords.addFunction(newer);
    const AM_FunctionRecord* r = rig.keyWords.findFunction("f");
    ASSERT_NE(r, nullptr);
    // The newer of two symbols with one name wins. The answer is a record inside the manager, so
    // another lookup can overwrite it; read it before searching again.
    EXPECT_EQ(r->symbol, newer);
    EXPECT_EQ(r, &rig.keyWords.lookupResult);
    EXPECT_STREQ(r->signature, "F");
    EXPECT_TRUE(rig.logged("found Symbol 'f'\n"));
}
} // namespace
