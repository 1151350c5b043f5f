// The built-in data set against a second, independent transcription of the data sheet: the
// sheet's tables as text, parsed here and compared value for value and breakpoint for
// breakpoint with what the tables hold after load. A single mistyped number in either
// fails the comparison.
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "aero/aero_model.h"
#include "engine/engine_tables.h"
#include "flight_state/air_data.h"

namespace {

using kestrum::AeroModel;
using kestrum::AirData;
using kestrum::EngineTables;
using kestrum::LookupTable;

// The data sheet, as printed (tail tables from 0 to 180 degrees only).
const char* const kSheet = R"SHEET(
| α (deg) | `drag_alpha` | `lift_alpha` | `pitch_alpha` |
|---|---|---|---|
| -20 | 0.1233 | -1.15 | 0.0317 |
| -15 | 0.1228 | -0.9 | 0.0565 |
| -10 | 0.1232 | -0.55 | 0.0835 |
| -5 | 0.0604 | -0.2 | 0.0954 |
| 0 | 0.0265 | 0.04 | 0.105 |
| 5 | 0.0836 | 0.25 | 0.34 |
| 10 | 0.17 | 0.58 | 0.45 |
| 15 | 0.3202 | 0.9 | 0.5 |
| 17 | 0.5133 | 0.6 | 0.35 |
| 25 | 0.759 | 0.9 | 0.5107 |
| 30 | 0.9636 | 1.1 | 0.4241 |
| 40 | 1.5882 | 1 | 0.8835 |
| 50 | 1.9571 | 1.426 | 0.8526 |
| 70 | 2.1275 | 1.534 | 1.0616 |
| 90 | 2.0964 | 0.94 | 1.0584 |

| α (deg) | `axial_q` | `down_q` | `pitch_q` |
|---|---|---|---|
| -20 | 0.953 | -23.9 | -27.04 |
| -15 | 0.953 | -23.9 | -27.04 |
| -10 | 0.953 | -23.9 | -27.04 |
| -5 | 1.55 | -29.5 | -26.02 |
| 0 | 1.9 | -29.5 | -34 |
| 5 | 2.46 | -30.5 | -26.05 |
| 10 | 2.92 | -31.3 | -26.02 |
| 15 | 3.3 | -30.1 | -12 |
| 17 | 2.76 | -27.7 | -7.8 |
| 25 | 2.05 | -28.2 | -9.43 |
| 30 | 1.5 | -29 | -14 |
| 40 | 1.83 | -38.3 | -32.2 |
| 50 | 1.33 | -32.3 | -35.4 |
| 70 | 3.43 | -27.3 | -25.02 |
| 90 | 0.273 | -2.16 | -17.04 |

| α (deg) | `side_r` | `side_p` | `yaw_r` | `yaw_p` | `roll_r` | `roll_p` |
|---|---|---|---|---|---|---|
| -20 | 1.44 | 0.0333 | -0.517 | -0.0006 | -0.155 | -0.366 |
| -15 | 1.44 | 0.0333 | -0.517 | -0.0006 | -0.155 | -0.366 |
| -10 | 1.44 | 0.0333 | -0.517 | -0.0006 | -0.155 | -0.366 |
| -5 | 1.05 | -0.177 | -0.461 | 0.0424 | -0.201 | -0.377 |
| 0 | 0.981 | 0.0055 | -0.414 | -0.0075 | -0.0224 | -0.345 |
| 5 | 0.939 | 0.0679 | -0.397 | -0.0214 | -0.098 | -0.434 |
| 10 | 0.999 | 0.31 | -0.373 | -0.0544 | -0.205 | -0.408 |
| 15 | 0.981 | 0.234 | -0.313 | -0.0997 | -0.22 | -0.308 |
| 17 | 0.819 | 0.344 | -0.028 | -0.1726 | -0.239 | -0.189 |
| 25 | 0.483 | 0.362 | -0.182 | -0.1621 | -0.237 | -0.194 |
| 30 | 0.59 | 0.611 | -0.72 | 0.1184 | -0.28 | -0.117 |
| 40 | -0.493 | 0.298 | -1.02 | -0.1671 | -0.447 | -0.0568 |
| 50 | -1.21 | 0.971 | -0.541 | 0.437 | -0.068 | -0.0218 |
| 70 | -0.0259 | 0.451 | -0.28 | -0.111 | 0.0529 | -0.213 |
| 90 | 0.193 | -0.261 | -0.131 | 0.0559 | -0.0183 | -0.203 |

| α (deg) | `side_aileron` | `yaw_aileron` | `roll_aileron` | `side_rudder` | `yaw_rudder` | `roll_rudder` |
|---|---|---|---|---|---|---|
| -20 | 0.0281 | -0.0076 | -0.0211 | 0.0945 | -0.0468 | 0.0216 |
| -15 | 0.0197 | -0.0099 | -0.0311 | 0.094 | -0.0485 | 0.0192 |
| -10 | 0.0222 | -0.0097 | -0.0325 | 0.0931 | -0.0482 | 0.0187 |
| -5 | 0.0164 | -0.0109 | -0.0352 | 0.0827 | -0.0447 | 0.0153 |
| 0 | 0.0197 | -0.0094 | -0.0352 | 0.0821 | -0.0445 | 0.0145 |
| 5 | 0.0214 | -0.0091 | -0.0357 | 0.0849 | -0.0444 | 0.0138 |
| 10 | 0.0229 | -0.008 | -0.0351 | 0.0796 | -0.0441 | 0.0135 |
| 15 | 0.0237 | -0.0065 | -0.0252 | 0.0849 | -0.0455 | 0.0134 |
| 17 | 0.0028 | 0.0032 | -0.0036 | 0.0783 | -0.0444 | 0.0139 |
| 25 | 0.0026 | 0.0048 | -0.0034 | 0.0879 | -0.048 | 0.0145 |
| 30 | 0.0002 | 0.0063 | -0.0006 | 0.093 | -0.0496 | 0.0128 |
| 40 | -0.084 | -0.0102 | -0.0095 | -0.0096 | -0.0474 | 0.003 |
| 50 | -0.0598 | 0.0035 | -0.0069 | 0.0065 | -0.0176 | 0.0033 |
| 70 | -0.0497 | -0.0006 | -0.0088 | -0.0228 | -0.0054 | -0.0005 |
| 90 | -0.0048 | 0.0134 | 0.0012 | 0.0064 | -0.0015 | 0.0008 |

`side_beta`:

| α (deg) \ β (deg) | -30 | -10 | 0 | 10 | 30 |
|---|---|---|---|---|---|
| -20 | 0.3768 | 0.1153 | 0.0091 | -0.133 | -0.399 |
| -15 | 0.4059 | 0.1372 | 0.004 | -0.1277 | -0.394 |
| -10 | 0.4429 | 0.1575 | 0.0062 | -0.148 | -0.432 |
| -5 | 0.555 | 0.1845 | 0.0012 | -0.206 | -0.5782 |
| 0 | 0.618 | 0.1976 | 0 | -0.2172 | -0.6438 |
| 5 | 0.647 | 0.1954 | 0 | -0.2247 | -0.6588 |
| 10 | 0.62 | 0.1961 | 0 | -0.2226 | -0.6426 |
| 15 | 0.59 | 0.1852 | 0.0005 | -0.2041 | -0.6085 |
| 17 | 0.563 | 0.1661 | -0.0103 | -0.1882 | -0.5851 |
| 25 | 0.489 | 0.1528 | -0.0115 | -0.1807 | -0.5145 |
| 30 | 0.361 | 0.0786 | -0.0141 | -0.1494 | -0.433 |
| 40 | 0.3625 | -0.0097 | -0.0845 | -0.192 | -0.3087 |
| 50 | 0.118 | 0.068 | -0.0186 | -0.1694 | -0.2194 |
| 70 | 0.232 | 0.0785 | -0.0289 | -0.1148 | -0.271 |
| 90 | 0.309 | 0.1101 | 0.0012 | -0.1056 | -0.3035 |

`yaw_beta`:

| α (deg) \ β (deg) | -30 | -10 | 0 | 10 | 30 |
|---|---|---|---|---|---|
| -20 | -0.0538 | -0.0206 | 0.0013 | 0.0154 | 0.049 |
| -15 | -0.0562 | -0.0249 | -0.0001 | 0.0237 | 0.0552 |
| -10 | -0.0672 | -0.0303 | -0.0006 | 0.0296 | 0.0668 |
| -5 | -0.09 | -0.0364 | 0 | 0.04 | 0.0935 |
| 0 | -0.1052 | -0.0407 | 0 | 0.042 | 0.1061 |
| 5 | -0.1068 | -0.0409 | 0 | 0.0427 | 0.1085 |
| 10 | -0.0981 | -0.0416 | 0 | 0.0427 | 0.0995 |
| 15 | -0.0221 | -0.0204 | 0 | 0.0205 | 0.0231 |
| 17 | -0.0153 | -0.0057 | 0.0021 | 0.0027 | 0.0105 |
| 25 | -0.0125 | -0.0037 | 0.0053 | 0.0061 | 0.015 |
| 30 | -0.0302 | -0.0089 | -0.0002 | 0.0021 | 0.0368 |
| 40 | 0.0171 | 0.036 | -0.0146 | -0.0586 | -0.0056 |
| 50 | 0.0351 | 0.0159 | -0.0095 | -0.0643 | -0.0141 |
| 70 | 0.0257 | 0.0036 | -0.0039 | -0.002 | -0.0267 |
| 90 | 0.0283 | 0.006 | 0.0009 | -0.0039 | -0.0154 |

`roll_beta`:

| α (deg) \ β (deg) | -30 | -10 | 0 | 10 | 30 |
|---|---|---|---|---|---|
| -20 | -0.0138 | -0.0249 | 0.0005 | 0.0156 | 0.024 |
| -15 | -0.0116 | -0.012 | 0.0002 | 0.01 | 0.0135 |
| -10 | -0.0099 | -0.011 | 0.0001 | 0.0099 | 0.0111 |
| -5 | -0.0086 | -0.0182 | 0 | 0.0187 | 0.0096 |
| 0 | 0.0156 | 0.0184 | 0 | -0.0183 | -0.0155 |
| 5 | 0.0312 | 0.0083 | 0 | -0.0085 | -0.0316 |
| 10 | 0.0058 | 0.0086 | 0 | -0.0084 | -0.0053 |
| 15 | 0.0051 | 0.0082 | 0 | -0.0081 | -0.0055 |
| 17 | 0.1057 | 0.1025 | -0.0015 | -0.1028 | -0.1052 |
| 25 | 0.0882 | 0.0898 | 0.0004 | -0.0805 | -0.0884 |
| 30 | 0.0422 | 0.0466 | -0.0009 | -0.0446 | -0.0401 |
| 40 | 0.0392 | 0.0321 | -0.0011 | -0.0377 | -0.0344 |
| 50 | 0.0541 | 0.0454 | 0.0057 | -0.0415 | -0.0602 |
| 70 | 0.065 | 0.1232 | -0.0083 | -0.1233 | -0.0651 |
| 90 | 0.0691 | 0.0195 | -0.008 | -0.1164 | -0.066 |

| tail angle (deg) | `tail_lift` | `tail_drag` |
|---|---|---|
| 0 | 0 | 0 |
| 5 | 0.52 | 0.01 |
| 10 | 0.82 | 0.1 |
| 15 | 0.71 | 0.18 |
| 20 | 0.78 | 0.28 |
| 25 | 0.89 | 0.4 |
| 30 | 1 | 0.56 |
| 35 | 1.08 | 0.75 |
| 40 | 1.11 | 0.93 |
| 45 | 1.11 | 1.11 |
| 50 | 1.08 | 1.26 |
| 55 | 1.01 | 1.38 |
| 60 | 0.9 | 1.5 |
| 65 | 0.77 | 1.6 |
| 70 | 0.62 | 1.67 |
| 75 | 0.49 | 1.71 |
| 80 | 0.34 | 1.75 |
| 85 | 0.2 | 1.77 |
| 90 | 0.04 | 1.78 |
| 95 | -0.1 | 1.78 |
| 100 | -0.26 | 1.76 |
| 105 | -0.4 | 1.72 |
| 110 | -0.53 | 1.67 |
| 115 | -0.67 | 1.59 |
| 120 | -0.76 | 1.48 |
| 125 | -0.85 | 1.35 |
| 130 | -0.92 | 1.23 |
| 135 | -0.97 | 1.07 |
| 140 | -0.99 | 0.91 |
| 145 | -0.95 | 0.74 |
| 150 | -0.87 | 0.56 |
| 155 | -0.75 | 0.41 |
| 160 | -0.68 | 0.27 |
| 165 | -0.7 | 0.18 |
| 170 | -0.81 | 0.1 |
| 175 | -0.6 | 0.03 |
| 180 | 0 | 0 |

| engine speed (%) | `engine_fuel_flow` (lb/h) |
|---|---|
| 0 | 0 |
| 20 | 50 |
| 40 | 200 |
| 55 | 500 |
| 77 | 1050 |
| 83 | 1500 |
| 88 | 2050 |
| 91 | 2600 |
| 93 | 3100 |
| 95 | 3500 |
| 97 | 4000 |
| 100 | 4800 |
| 103 | 5300 |

| engine speed (%) | `engine_thrust` (lbf) |
|---|---|
| 0 | 0 |
| 20 | 250 |
| 35 | 500 |
| 40 | 580 |
| 45 | 700 |
| 50 | 880 |
| 55 | 1050 |
| 60 | 1200 |
| 65 | 1450 |
| 70 | 1750 |
| 75 | 2100 |
| 80 | 2700 |
| 85 | 3350 |
| 90 | 4060 |
| 95 | 4800 |
| 100 | 5300 |
| 103 | 5527 |

| engine speed (%) | `engine_epr` | `engine_egt` (°C) |
|---|---|---|
| 0 | 0 | 0 |
| 55 | 1.01 | 276 |
| 60 | 1.05 | 290 |
| 65 | 1.1 | 300 |
| 69 | 1.16 | 300 |
| 75 | 1.22 | 320 |
| 77 | 1.23 | 328 |
| 81 | 1.37 | 360 |
| 83 | 1.44 | 372 |
| 85 | 1.51 | 400 |
| 87 | 1.58 | 405 |
| 88 | 1.65 | 417 |
| 91 | 1.81 | 462 |
| 93 | 1.96 | 498 |
| 95 | 2.1 | 525 |
| 97 | 2.22 | 556 |
| 100 | 2.3 | 595 |
| 103 | 2.35 | 600 |
)SHEET";

// One parsed table of the sheet. Each row keeps its axis value in element 0, so a column index
// means the same in header and rows.
struct SheetTable {
    std::string name;                 // grids only: the name line above the table
    std::vector<std::string> header;  // header cells
    std::vector<std::vector<double>> rows;
};

// Splits one table line at the bars and trims the spaces, so "| 0 | 0.0265 |" becomes "0" and
// "0.0265". The closing bar ends the last cell and adds no empty one after it.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    // Drops the leading bar, which would otherwise produce an empty first cell. The line must not
    // be empty, since substr(1) would throw; ParseSheet handles blank lines before it calls this.
    std::stringstream in(line.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) {
        const auto b = cell.find_first_not_of(' ');
        const auto e = cell.find_last_not_of(' ');
        // A cell of nothing but spaces has no first character to cut from, so it becomes an empty
        // string, which Number then reports.
        cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
    }
    return cells;
}

// Converts a whole cell and reports trailing text such as "1.2x" as a test failure. It uses EXPECT
// because ASSERT returns without a value, which a function returning double cannot do.
double Number(const std::string& cell) {
    char* end = nullptr;
    const double v = std::strtod(cell.c_str(), &end);
    // The emptiness test is needed on its own: for an empty cell strtod stops at the terminator,
    // so the second condition alone would accept it.
    EXPECT_TRUE(!cell.empty() && *end == '\0') << "not a number: '" << cell << "'";
    return v;
}

// The name inside backticks, e.g. "`engine_thrust` (lbf)" -> "engine_thrust".
std::string Key(const std::string& cell) {
    // For "`engine_thrust` (lbf)" the backticks are at 0 and 14, so 13 characters from position 1
    // are returned. Text without backticks comes back whole, because both searches give npos and
    // the unsigned arithmetic wraps.
    const auto b = cell.find('`');
    const auto e = cell.find('`', b + 1);
    return cell.substr(b + 1, e - b - 1);
}

// Reads the sheet line by line with one flag, in_table. A blank line closes a table, a line
// starting with a backtick names the next one, the first bar line after that is the header, and
// later bar lines are rows.
std::vector<SheetTable> ParseSheet() {
    std::vector<SheetTable> tables;
    std::stringstream in(kSheet);
    std::string line, pending_name;
    bool in_table = false;
    while (std::getline(in, line)) {
        if (line.empty()) {
            // Resets the flag but keeps pending_name, because the sheet has a blank line between a
            // grid's name and the grid itself.
            in_table = false;
        } else if (line[0] == '`') {
            pending_name = Key(line);
        } else if (!in_table) {
            tables.push_back({pending_name, Cells(line), {}});
            // The name applies to one table only. Without this the tail and engine tables after
            // `roll_beta` would inherit its name and be checked as grids.
            pending_name.clear();
            in_table = true;
        } else if (line.rfind("|---", 0) != 0) {
            std::vector<double> row;
            // The first data row becomes {-20, 0.1233, -1.15, 0.0317}: the breakpoint, then one
            // value for each named column.
            for (const std::string& c : Cells(line)) row.push_back(Number(c));
            tables.back().rows.push_back(row);
        }
    }
    return tables;
}

// GoogleTest builds a new fixture for each test, so every test starts with freshly constructed
// tables and an empty checked set.
class DataSheet : public ::testing::Test {
protected:
    // Must stay declared before aero, which is constructed from it; members are initialised in
    // declaration order.
    AirData air;
    AeroModel aero{air};
    EngineTables engine;
    // Maps the names printed on the sheet to the tables under test. The pointers refer to members
    // of aero and engine and stay valid as long as the fixture does.
    std::map<std::string, const LookupTable*> by_key;
    // The names looked up through Table. As a set it counts a name once however often it is
    // requested, so its size can be compared with that of by_key.
    std::set<std::string> checked;

    DataSheet() {
        const kestrum::AeroTables& t = aero.tables;
        // A table added to the data set has to be added here and on the sheet. If it is only added
        // here, the final count in the first test fails.
        by_key = {{"drag_alpha", &t.drag_alpha},     {"lift_alpha", &t.lift_alpha},
                  {"pitch_alpha", &t.pitch_alpha},   {"side_beta", &t.side_beta},
                  {"yaw_beta", &t.yaw_beta},         {"roll_beta", &t.roll_beta},
                  {"axial_q", &t.axial_q},           {"down_q", &t.down_q},
                  {"pitch_q", &t.pitch_q},           {"side_r", &t.side_r},
                  {"yaw_r", &t.yaw_r},               {"roll_r", &t.roll_r},
                  {"side_p", &t.side_p},             {"yaw_p", &t.yaw_p},
                  {"roll_p", &t.roll_p},             {"side_aileron", &t.side_aileron},
                  {"yaw_aileron", &t.yaw_aileron},   {"roll_aileron", &t.roll_aileron},
                  {"side_rudder", &t.side_rudder},   {"yaw_rudder", &t.yaw_rudder},
                  {"roll_rudder", &t.roll_rudder},   {"tail_lift", &t.tail_lift},
                  {"tail_drag", &t.tail_drag},       {"engine_fuel_flow", &engine.fuel_flow_lbh},
                  {"engine_thrust", &engine.thrust}, {"engine_epr", &engine.epr},
                  {"engine_egt", &engine.egt}};
    }

    const LookupTable& Table(const std::string& key) {
        const auto it = by_key.find(key);
        EXPECT_NE(it, by_key.end()) << key;
        // Records the request, not the outcome: a table counts as checked even if its values then
        // fail to match.
        checked.insert(key);
        return *it->second;
    }

    // A one-axis table: column 0 of the rows is its axis, column `col` its values.
    void CheckOneAxis(const std::string& key, const SheetTable& s, std::size_t col) {
        const LookupTable& t = Table(key);
        // The shape checks are fatal so that the loop below cannot index past a table of the wrong
        // size. ASSERT leaves only this helper, and the calling test continues with the next
        // column.
        ASSERT_EQ(t.axis_count, 1) << key;
        ASSERT_EQ(t.counts[0], static_cast<int>(s.rows.size())) << key;
        for (std::size_t i = 0; i < s.rows.size(); ++i) {
            EXPECT_EQ(t.axes[0][i], s.rows[i][0]) << key << " breakpoint " << i;
            // Compares exactly, with no tolerance, so a difference in the last printed digit
            // fails. This relies on strtod and the compiler turning the same decimal text into the
            // same double.
            EXPECT_EQ(t.values[i], s.rows[i][col]) << key << " at " << s.rows[i][0];
        }
    }

    // A tail table: the sheet gives 0 .. 180 degrees; the table holds -180 .. 180 with the
    // lower half from the odd (lift) or even (drag) rule.
    void CheckTail(const std::string& key, const SheetTable& s, std::size_t col, double sign) {
        const LookupTable& t = Table(key);
        ASSERT_EQ(t.axis_count, 1);
        ASSERT_EQ(s.rows.size(), 37u);
        // 37 printed angles from 0 to 180 mirror to 2 * 37 - 1 = 73 breakpoints, because 0 is
        // shared by the two halves.
        ASSERT_EQ(t.counts[0], 73);
        for (std::size_t i = 0; i < 37; ++i) {
            const double angle = s.rows[i][0];
            const double v = s.rows[i][col];
            // Index 36 is 0 degrees and the two halves are walked outwards from it. Row 1 (5
            // degrees) is compared at 37 and 35, and row 36 (180 degrees) at 72 and 0.
            EXPECT_EQ(t.axes[0][36 + i], angle) << key << " breakpoint " << 36 + i;
            EXPECT_EQ(t.axes[0][36 - i], -angle) << key << " breakpoint " << 36 - i;
            EXPECT_EQ(t.values[36 + i], v) << key << " at " << angle;
            // With sign -1 the lift of 0.52 at 5 degrees must appear as -0.52 at -5. With sign 1
            // the drag of 0.01 is the same on both sides.
            EXPECT_EQ(t.values[36 - i], sign * v) << key << " at " << -angle;
        }
    }

    // A grid: rows are angle of attack, the header's columns sideslip; stored with the
    // angle of attack varying fastest.
    void CheckGrid(const SheetTable& s) {
        const LookupTable& t = Table(s.name);
        ASSERT_EQ(t.axis_count, 2) << s.name;
        const std::size_t rows = s.rows.size();
        // Header cell 0 is the label of the two axes, so six cells mean five sideslip columns. The
        // same offset explains the j + 1 below.
        const std::size_t cols = s.header.size() - 1;
        ASSERT_EQ(t.counts[0], static_cast<int>(rows));
        ASSERT_EQ(t.counts[1], static_cast<int>(cols));
        for (std::size_t j = 0; j < cols; ++j)
            EXPECT_EQ(t.axes[1][j], Number(s.header[j + 1])) << s.name << " sideslip " << j;
        for (std::size_t i = 0; i < rows; ++i) {
            // The value for row i and column j sits at i + rows * j. With 15 rows, 5 degrees angle
            // of attack (row 5) and 10 degrees sideslip (column 3) is element 50, which must be
            // -0.2247.
            EXPECT_EQ(t.axes[0][i], s.rows[i][0]) << s.name << " breakpoint " << i;
            for (std::size_t j = 0; j < cols; ++j)
                EXPECT_EQ(t.values[i + rows * j], s.rows[i][j + 1])
                    << s.name << " at (" << s.rows[i][0] << ", " << s.header[j + 1] << ")";
        }
    }
};

// Sends each parsed table to the check that fits its layout, then confirms that no table in by_key
// was left out.
TEST_F(DataSheet, EveryTableHoldsTheSheetsBreakpointsAndValues) {
    const std::vector<SheetTable> sheet = ParseSheet();
    // Guards the parser itself: a lost blank line would merge two tables, and a lost header would
    // shift the rest. The eleven are four by angle of attack, three grids, one tail table and
    // three engine tables.
    ASSERT_EQ(sheet.size(), 11u);
    for (const SheetTable& s : sheet) {
        // Only the grids have a name line above them; the other tables carry their names in the
        // header cells.
        if (!s.name.empty()) {
            CheckGrid(s);
            continue;
        }
        // Starts at 1 because column 0 is the axis. One printed table can cover several lookup
        // tables, as with the six damping columns from `side_r` to `roll_p`.
        for (std::size_t col = 1; col < s.header.size(); ++col) {
            // The two tail names need the mirrored check, with -1 for the odd lift curve and 1 for
            // the even drag curve; other names are compared as printed.
            const std::string key = Key(s.header[col]);
            if (key == "tail_lift")
                CheckTail(key, s, col, -1.0);
            else if (key == "tail_drag")
                CheckTail(key, s, col, 1.0);
            else
                CheckOneAxis(key, s, col);
        }
    }
    // Closes the gap the loop leaves: it can only visit what is printed, so a table missing from
    // the sheet would go unnoticed. The 27 entries of by_key must all have been requested.
    EXPECT_EQ(checked.size(), by_key.size()) << "a table of the data set was not on the sheet";
}

// Compares addresses, not numbers. Two separate copies of an axis with equal values would pass the
// test above but fail here.
TEST_F(DataSheet, EachAxisExistsOnceAndIsShared) {
    const kestrum::AeroTables& t = aero.tables;
    const double* alpha = t.drag_alpha.axes[0];
    for (const auto& [key, table] : by_key) {
        // Skips the tables that are not indexed by angle of attack. The 21 that remain must all
        // point at the axis of `drag_alpha`.
        if (key.rfind("engine_", 0) == 0 || key.rfind("tail_", 0) == 0) continue;
        EXPECT_EQ(table->axes[0], alpha) << key;
    }
    // The three grids also share their second axis, sideslip, and so do the two tail tables their
    // only one.
    EXPECT_EQ(t.yaw_beta.axes[1], t.side_beta.axes[1]);
    EXPECT_EQ(t.roll_beta.axes[1], t.side_beta.axes[1]);
    EXPECT_EQ(t.tail_lift.axes[0], t.tail_drag.axes[0]);
    // Only these two engine tables share an axis, with 18 points. Fuel flow and thrust are printed
    // against 13 and 17 speeds of their own.
    EXPECT_EQ(engine.epr.axes[0], engine.egt.axes[0]);
}

// Spot checks through lookups, as the model reads the tables.
TEST_F(DataSheet, SpotChecksThroughLookups) {
    kestrum::AeroTables& t = aero.tables;
    // A lookup exactly on a breakpoint must return the stored value with no rounding, hence
    // EXPECT_EQ. Points between breakpoints use EXPECT_DOUBLE_EQ, which allows for rounding in the
    // interpolation.
    EXPECT_EQ(kestrum::Lookup1(t.drag_alpha, 0.0), 0.0265);
    EXPECT_DOUBLE_EQ(kestrum::Lookup1(t.drag_alpha, 16.0), (0.3202 + 0.5133) / 2.0);
    // Points are given as angle of attack, then sideslip, in the order of the table's axes. The
    // second point is therefore 0 degrees alpha and -30 degrees beta, where the sheet has 0.618.
    const double origin[2] = {0.0, 0.0};
    const double left[2] = {0.0, -30.0};
    EXPECT_EQ(t.side_beta.lookup(origin), 0.0);
    EXPECT_EQ(t.side_beta.lookup(left), 0.618);
    // Negative tail angles are not printed, so these two lines read the mirrored half: lift
    // changes sign and drag does not.
    EXPECT_EQ(kestrum::Lookup1(t.tail_lift, -5.0), -0.52);
    EXPECT_EQ(kestrum::Lookup1(t.tail_drag, -90.0), 1.78);
    // Both curves must vanish at the middle and at both ends. EXPECT_EQ treats -0 and +0 as equal,
    // so the sign of the zero needs its own check afterwards.
    for (double angle : {0.0, -180.0, 180.0}) {
        EXPECT_EQ(kestrum::Lookup1(t.tail_lift, angle), 0.0) << angle;
        EXPECT_EQ(kestrum::Lookup1(t.tail_drag, angle), 0.0) << angle;
    }
    // The odd rule keeps +0 at the ends rather than -0.
    EXPECT_FALSE(std::signbit(t.tail_lift.values[0]));
    // 103 % is the last breakpoint of the engine tables, so this exercises the upper end of the
    // axis.
    EXPECT_EQ(kestrum::Lookup1(engine.thrust, 103.0), 5527.0);
    EXPECT_EQ(kestrum::Lookup1(engine.epr, 69.0), 1.16);
    // The 15-point axis has its breakpoint at 17 degrees, between 15 and 25.
    EXPECT_EQ(kestrum::Lookup1(t.lift_alpha, 17.0), 0.6);
    // Halfway between 0.9 at 15 degrees and 0.6 at 17. If that breakpoint were at 20 degrees
    // instead, the same lookup would give 0.84.
    EXPECT_DOUBLE_EQ(kestrum::Lookup1(t.lift_alpha, 16.0), 0.75);
}

}  // namespace
