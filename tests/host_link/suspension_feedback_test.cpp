// Suspension feedback: which double of the host's per-leg record lands in which field. The
// compressions belong to the landing-gear record, which no export reads back one by one, so
// the records are looked at directly.
#include <cstring>

#include <gtest/gtest.h>

#include "host_link/host_interface.h"
#include "frame/aircraft.h"

namespace {

using kestrum::g_aircraft;

struct Legs {
    double nose, left, right, right_feedback;
};

Legs Read() {
    const kestrum::LandingGear& gear = g_aircraft.gear;
    return {gear.nose.strut_compression, gear.left.strut_compression,
            gear.right.strut_compression, g_aircraft.right_main_feedback};
}

// A record whose every double is distinct, with the two read ones set apart.
void Feed(int leg, double at56, double at64) {
    double record[9];
    for (int i = 0; i < 9; ++i) record[i] = 100.0 + i;
    record[7] = at56;  // byte offset 56
    record[8] = at64;  // byte offset 64
    ed_fm_suspension_feedback(leg, record);
}

TEST(SuspensionFeedback, EachLegFillsItsOwnFieldsAndOtherLegsAreIgnored) {
    struct Case {
        int leg;
        double at56, at64;
        Legs expected;  // after this and every earlier row
    };
    const Case cases[] = {
        {0, 0.11, 0.91, {0.11, 0.0, 0.0, 0.0}},    // nose: compression only
        {2, 0.22, 0.92, {0.11, 0.22, 0.0, 0.0}},   // left main: compression only
        {1, 0.33, 0.93, {0.11, 0.22, 0.33, 0.93}}, // right main: compression and feedback
        {3, 0.44, 0.94, {0.11, 0.22, 0.33, 0.93}}, // no such leg
        {-1, 0.55, 0.95, {0.11, 0.22, 0.33, 0.93}},
        {1, 0.0, 6.0, {0.11, 0.22, 0.0, 6.0}},
    };
    for (const Case& c : cases) {
        Feed(c.leg, c.at56, c.at64);
        const Legs got = Read();
        EXPECT_EQ(got.nose, c.expected.nose) << "leg " << c.leg;
        EXPECT_EQ(got.left, c.expected.left) << "leg " << c.leg;
        EXPECT_EQ(got.right, c.expected.right) << "leg " << c.leg;
        EXPECT_EQ(got.right_feedback, c.expected.right_feedback) << "leg " << c.leg;
    }
}

}  // namespace
