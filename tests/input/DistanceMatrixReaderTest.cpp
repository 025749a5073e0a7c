// The user's distance matrix: every layout a user may write gives the same
// matrix in data order, and every fault one message naming the file, the
// line and the rule.

#include "input/DistanceMatrixReader.h"
#include "input/InputError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolmara {
namespace {

// Sample names in data order. Expected() is indexed in this order, so any file that names the
// samples in another order must be mapped back onto it.
const std::vector<std::string> kNames = {"a", "b", "c"};

// The one matrix every accepted layout must give: a–b is 1.5, a–c is 2 and b–c is 0.25. Only the
// pairs with i < j are set here.
DistanceMatrix Expected() {
    DistanceMatrix m(3);
    m.Set(0, 1, 1.5);
    m.Set(0, 2, 2);
    m.Set(1, 2, 0.25);
    return m;
}

// A short label that SCOPED_TRACE reports on failure, and the file text to parse.
struct Layout {
    const char* what;
    const char* text;
};

// Each layout differs only in form. For "names in another order", the header c;a;b with rows b, c,
// a gives b–c 0.25, b–a 1.5 and c–a 2, the same pairs as Expected(). Empty trailing cells and
// blank lines are ignored, and a header without a corner cell has 3 cells while its rows have 4.
TEST(DistanceMatrixReader, EveryLayoutGivesTheMatrixInDataOrder) {
    const Layout layouts[] = {
        {"blank-separated numbers", "0 1.5 2\n1.5 0 0.25\n2 0.25 0\n"},
        {"tabs and CR LF, blank lines", "0\t1.5\t2\r\n\r\n1.5\t0\t0.25\r\n2\t0.25\t0\r\n\r\n"},
        {"CSV with a corner cell", ",a,b,c\na,0,1.5,2\nb,1.5,0,0.25\nc,2,0.25,0\n"},
        {"names in another order", "id;c;a;b\nb;0.25;1.5;0\nc;0;2;0.25\na;2;0;1.5\n"},
        {"header without a corner cell", "a b c\na 0 1.5 2\nb 1.5 0 0.25\nc 2 0.25 0\n"},
        {"quoted names, trailing empty cells",
         "\"\",\"a\",\"b\",\"c\",,\n\"a\",0,1.5,2,,\n\"b\",1.5,0,0.25\n\"c\",2,0.25,0\n"},
        {"exponents and a plus sign", "0 15e-1 +2\n1.5 0 2.5E-1\n2 0.25 0.0\n"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // The file name is passed in only for messages. Equality compares the whole matrix against
        // the same expected value for every layout.
        EXPECT_EQ(ParseDistanceMatrix(layout.text, "d.csv", kNames), Expected());
    }
}

// Samples without names get their numbers from 1 as text. Given names, MatrixSampleNames returns
// them unchanged.
TEST(DistanceMatrixReader, NativeSamplesAreNamedByTheirNumbers) {
    const std::vector<std::string> names = MatrixSampleNames({}, 3);
    ASSERT_EQ(names, (std::vector<std::string>{"1", "2", "3"}));
    // A header with no corner cell and rows in the order 2, 1, 3: row "2" gives 2–3 as 0.25 and
    // 2–1 as 1.5, which is b–c and a–b of Expected().
    EXPECT_EQ(ParseDistanceMatrix("3 1 2\n2 0.25 1.5 0\n1 2 0 1.5\n3 0 2 0.25\n", "d.txt", names),
              Expected());
    EXPECT_EQ(MatrixSampleNames(kNames, 3), kNames);
}

// 1 against 1.0000000001 differs by 1e-10 relative and passes. 1 against 1.000000002 differs by
// 2e-9, beyond one part in 1e9, and is refused.
TEST(DistanceMatrixReader, SymmetryIsCheckedToOnePartInABillion) {
    EXPECT_NO_THROW(ParseDistanceMatrix("0 1\n1.0000000001 0\n", "d.txt", {"a", "b"}));
    EXPECT_THROW(ParseDistanceMatrix("0 1\n1.000000002 0\n", "d.txt", {"a", "b"}), InputError);
}

// A short label for the trace, the text to parse, and the complete expected message including the
// file name.
struct Fault {
    const char* what;
    const char* text;
    const char* message;
};

// Whole-file faults (empty, too few rows) carry no line number. A trailing empty cell ("1.5,0,")
// is dropped, so that row counts 2 distances. An empty cell inside a row is reported as "found
// nothing". An asymmetry is reported where the second of the two values is read, quoting the
// first.
TEST(DistanceMatrixReader, EveryFaultIsOneMessageNamingTheLine) {
    const Fault faults[] = {
        {"empty", "\n\n",
         "d.csv: the distance matrix is empty: expected 3 rows, one for each sample"},
        {"too few rows", "0 1 2\n1 0 3\n",
         "d.csv: the distance matrix has 2 rows of distances, the data set 3 samples: expected "
         "one row for each sample"},
        {"not square", "0 1.5 2\n1.5 0\n2 0.25 0\n",
         "d.csv, line 2: expected 3 distances (the matrix must be square, one column for each "
         "sample), found 2"},
        {"not symmetric", "0 1.5 2\n1.5 0 0.25\n2 0.5 0\n",
         "d.csv, line 3, column 2: the distance between sample 'c' and sample 'b' is 0.5, but "
         "0.25 the other way round: the matrix must be symmetric"},
        {"negative", "0 -1.5 2\n-1.5 0 0.25\n2 0.25 0\n",
         "d.csv, line 1, column 2: the distance between sample 'a' and sample 'b' is negative "
         "(-1.5)"},
        {"diagonal", "0 1.5 2\n1.5 3 0.25\n2 0.25 0\n",
         "d.csv, line 2, column 2: the distance of sample 'b' to itself is 3, expected 0"},
        {"missing value", "0,1.5,2\n1.5,0,\n2,0.25,0\n",
         "d.csv, line 2: expected 3 distances (the matrix must be square, one column for each "
         "sample), found 2"},
        {"NA", "0 1.5 2\n1.5 0 NA\n2 0.25 0\n",
         "d.csv, line 2, column 3: expected the distance between sample 'b' and sample 'c', "
         "found 'NA'"},
        {"empty cell", "0,,2\n1.5,0,0.25\n2,0.25,0\n",
         "d.csv, line 1, column 2: expected the distance between sample 'a' and sample 'b', "
         "found nothing"},
        {"unknown name in the header", ",a,b,x\na,0,1.5,2\nb,1.5,0,0.25\nc,2,0.25,0\n",
         "d.csv, line 1: the header names 'x', which is not a sample of the data set"},
        {"name twice in the header", ",a,b,a\na,0,1.5,2\nb,1.5,0,0.25\nc,2,0.25,0\n",
         "d.csv, line 1: the header names sample 'a' twice"},
        {"header of the wrong size", "a,b\na,0,1.5\nb,1.5,0\nc,2,0.25\n",
         "d.csv, line 1: expected a header of 3 sample names (the data set has 3 samples), found "
         "2 cells"},
        {"unknown row name", ",a,b,c\na,0,1.5,2\nz,1.5,0,0.25\nc,2,0.25,0\n",
         "d.csv, line 3: the row names 'z', which is not a sample of the data set"},
        {"row twice", ",a,b,c\na,0,1.5,2\na,0,1.5,2\nc,2,0.25,0\n",
         "d.csv, line 3: a second row for sample 'a'"},
    };
    // An InputError with the wrong text fails the comparison. Any other exception type escapes the
    // catch and fails the test.
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        try {
            ParseDistanceMatrix(fault.text, "d.csv", kNames);
            ADD_FAILURE() << "accepted";
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()), fault.message);
        }
    }
}

// Only the exception type is checked here, not its message.
TEST(DistanceMatrixReader, AFileThatCannotBeOpenedIsNamed) {
    EXPECT_THROW(ReadDistanceMatrix("/nonexistent/d.csv", kNames), InputError);
}

} // namespace
} // namespace tolmara
