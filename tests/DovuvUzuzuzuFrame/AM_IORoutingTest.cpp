/*
 * Calls AM_IORouting::route with chosen speaker types and channel buffers, then compares the
 * tables it leaves behind: roles, routes, pass-through flags and positions. The call takes no
 * channel counts, so null slots in the buffer arrays are what mark missing channels. The
 * table-driven test builds a new routing object for each layout, while the second test keeps one
 * object across calls because the return value depends on the previous roles. The last test hands
 * over host code tables before it routes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DovuvUzuzuzuFrame/AM_IORouting.h"

namespace
{
// One setup and the tables route must produce for it. Apart from roles, which are padded to 16
// entries, a list is compared over its own length, so an empty list leaves that table unchecked.
struct Layout
{
    const char* name;
    std::int32_t speakerType;
    std::int32_t outputs;
    std::int32_t inputs;
    bool monoOutputs; // outputs 0 and 1 share one buffer
    bool pair1;
    // The type after the call, since route takes it by reference and may rewrite it: type 0
    // becomes 2 with two separate outputs and 6 with one output or a shared buffer.
    std::int32_t expectedType;
    std::vector<std::int32_t> roles; // channels 0.. ; the rest 0
    std::vector<std::int32_t> inputRoute;
    std::vector<std::int32_t> outputRoute;
    // Where both lists cover an output, a 1 here goes with -1 in outputRoute. The reverse does not
    // hold: with one output, output 1 has route -1 but flag 0.
    std::vector<std::int32_t> passThrough;
    std::vector<float> positions;
    bool monoOutput;
};

// Compares as many entries as expected holds, so actual must have at least that many.
void expectPrefix(const char* what, const char* name, const std::vector<std::int32_t>& expected,
                  const std::int32_t* actual)
{
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << name << ": " << what << " " << i;
}
} // namespace

TEST(AM_IORouting, SpeakerTypesChannelCountsAndRoles)
{
    const Layout layouts[] = {
        {"stereo from surround type",
         0,
         2,
         2,
         false,
         false,
         2,
         {3, 4, 0, 0},
         {0, 1, -1, -1},
         {0, 1, -1, -1},
         {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {-1.0f, 1.0f},
         false},
        {"three outputs",
         0,
         3,
         2,
         false,
         false,
         0,
         {3, 4, 0, 0},
         {0, 1, -1},
         {0, 1, 2},
         {0, 0, 0},
         {-1.0f, 1.0f, 0.0f, 0.0f, -2.0f, 2.0f},
         false},
        {"no input",
         0,
         2,
         0,
         false,
         false,
         2,
         std::vector<std::int32_t>(16, 0),
         {-1, -1},
         {0, 1},
         {0, 0},
         {},
         false},
        {"one output", 0, 1, 2, false, false, 6, {1, 2, 0}, {0, 0, -1}, {0, -1}, {0, 0}, {0.0f, 0.0f}, true},
        {"shared output buffer", 0, 2, 2, true, false, 6, {1, 2}, {0, 0}, {0, 0}, {}, {}, true},
        {"stereo on eight outputs",
         2,
         8,
         8,
         false,
         false,
         2,
         {3, 4, 0, 0, 0, 0, 0, 0},
         {0, 1, -1, -1, -1, -1, -1, -1},
         {0, 1, -1, -1, -1, -1, -1, -1},
         {0, 0, 1, 1, 1, 1, 1, 1},
         {},
         false},
        {"third input passed through",
         0,
         6,
         4,
         false,
         true,
         0,
         {1, 1, 0, 8},
         {0, 1, 3, 3},
         {0, 1, -1, 3, 4, 5},
         {0, 0, 1, 0},
         {-1.0f, 1.0f, 0.0f, -2.0f, 2.0f},
         false},
        {"pair at 2 of type 3",
         3,
         6,
         6,
         false,
         false,
         3,
         {0, 0, 3, 4, 0, 0},
         {2, 3, -1},
         {-1, -1, 0, 1, -1, -1},
         {1, 1, 0, 0, 1, 1},
         {-1.0f, 1.0f},
         false},
        {"spread stereo",
         7,
         6,
         2,
         false,
         false,
         7,
         {3, 4},
         {0, 1, 0, 1, 0, 1},
         {0, 1, 2, 3, 4, 5},
         {},
         {-1.0f, 1.0f, 0.0f, 0.0f, -2.0f, 2.0f},
         false},
        {"discrete",
         1,
         4,
         4,
         false,
         false,
         1,
         {1, 1, 1, 1},
         {0, 1, 2, 3},
         {0, 1, 2, 3},
         {0, 0, 0, 0},
         {0.0f, 1.0f, 2.0f, 3.0f},
         false},
    };
    for (const Layout& l : layouts)
    {
        // Inputs point into entries 0 to 15 and outputs into 32 to 47, so an input never shares an
        // address with an output.
        std::vector<float> buffers(16 * 4, 0.0f);
        float* ins[16] = {};
        float* outs[16] = {};
        for (std::int32_t i = 0; i < l.inputs; ++i)
            ins[i] = &buffers[static_cast<std::size_t>(i)];
        for (std::int32_t k = 0; k < l.outputs; ++k)
            outs[k] = &buffers[static_cast<std::size_t>(32 + k)];
        // Has to follow the loop above, which would otherwise put a separate pointer back into
        // slot 1.
        if (l.monoOutputs) outs[1] = outs[0];
        AM_IORouting routing;
        routing.passThroughPair1 = l.pair1;
        std::int32_t type = l.speakerType;
        routing.route(type, ins, outs);
        EXPECT_EQ(type, l.expectedType) << l.name;
        EXPECT_EQ(routing.monoOutput, l.monoOutput) << l.name;
        // Padding makes the check cover all 16 channels: {3, 4} also demands role 0 on channels 2
        // to 15.
        std::vector<std::int32_t> roles = l.roles;
        roles.resize(16, 0);
        expectPrefix("role", l.name, roles, routing.channelRoles);
        expectPrefix("input route", l.name, l.inputRoute, routing.inputRoute);
        expectPrefix("output route", l.name, l.outputRoute, routing.outputRoute);
        expectPrefix("pass-through", l.name, l.passThrough, routing.outputPassThrough);
        for (std::size_t i = 0; i < l.positions.size(); ++i)
            EXPECT_EQ(routing.channelPositions[i], l.positions[i]) << l.name << ": position " << i;
    }
}

TEST(AM_IORouting, RolesReportAChangeOnlyWhenTheyChange)
{
    std::vector<float> buffers(8);
    float* ins[16] = {&buffers[0], &buffers[1]};
    float* outs[16] = {&buffers[2], &buffers[3]};
    AM_IORouting routing;
    std::int32_t type = 0;
    EXPECT_TRUE(routing.route(type, ins, outs));
    // Same buffers again, with type as the first call left it: the roles do not move, so the
    // result is false.
    EXPECT_FALSE(routing.route(type, ins, outs));
    outs[1] = outs[0]; // stereo -> mono
    EXPECT_TRUE(routing.route(type, ins, outs));
    EXPECT_EQ(routing.channelRoles[0], 1);
    EXPECT_FALSE(routing.route(type, ins, outs));
}

TEST(AM_IORouting, HostSpeakerCodesMapTheChannels)
{
    std::vector<float> buffers(16);
    float* ins[16] = {};
    float* outs[16] = {};
    for (int i = 0; i < 6; ++i)
    {
        ins[i] = &buffers[static_cast<std::size_t>(i)];
        outs[i] = &buffers[static_cast<std::size_t>(8 + i)];
    }
    const std::int32_t mapCodes[16] = {0, 1, 2, 3, 4, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    const std::int32_t roleCodes[16] = {0, 1, 2, 3, 4, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    AM_IORouting routing;
    routing.hostChannelMapCodes = mapCodes;
    routing.hostRoleCodes = roleCodes;
    std::int32_t type = 7;
    routing.route(type, ins, outs);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(routing.channelMap[c], static_cast<std::uint8_t>(mapCodes[c])) << c;
    // Channel 6 has neither an input nor an output buffer in this setup.
    EXPECT_EQ(routing.channelMap[6], AM_IORouting::kNoSpeaker);
    // Codes 4 and 5 get the same roles as codes 2 and 3, so the pair 5, 6 appears twice.
    const std::int32_t roles[6] = {3, 4, 5, 6, 5, 6};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(routing.channelRoles[c], roles[c]) << c;
}
