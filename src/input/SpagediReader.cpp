// SPAGeDi data file: comment lines open with "//"; fields are separated by
// tabs. Line 1: individuals, categories, spatial co-ordinates (-2 for
// latitude and longitude in decimal degrees), loci, digits per allele and
// ploidy. Line 2: the distance classes. Line 3: the column labels. Then one
// line per individual (name, category, co-ordinates, one genotype per
// locus) and a line "END". A genotype is its alleles run together with the
// given digits each ("154158") or separated by non-digits ("154/158");
// 0 is a missing allele.

#include "input/Importers.h"
#include "input/InputError.h"
#include "input/ListDirectedReader.h"
#include "input/TextLines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace tolmara {

namespace {

std::string Quoted(std::string_view text) {
    return ListDirectedReader::QuotedForMessage(text);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Tabs separate the fields; a line without any tab is split at blanks, as
// hand-written files often are.
std::vector<std::string> Fields(std::string_view line) {
    if (line.find('\t') != std::string_view::npos)
        return WithoutTrailingEmptyCells(SplitCells(line, '\t'));
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] != ' ')
            ++pos;
        if (pos > start)
            fields.emplace_back(line.substr(start, pos - start));
    }
    return fields;
}

class SpagediReader {
  public:
    SpagediReader(std::string_view text, const std::string& fileName) : fileName_(fileName) {
        for (const TextLine& line : SplitTextLines(text)) {
            const std::string_view trimmed = TrimBlanks(line.text);
            if (!trimmed.empty() && trimmed.substr(0, 2) != "//")
                lines_.push_back(line);
        }
    }

    ImportedGenotypes Read();

  private:
    [[noreturn]] void Fail(int line, const std::string& text) const {
        throw InputError(fileName_ + ", line " + std::to_string(line) + ": " + text);
    }
    const TextLine& LineAt(std::size_t index, const std::string& what) const {
        if (index >= lines_.size()) {
            const int last = lines_.empty() ? 1 : lines_.back().number;
            Fail(last, "expected " + what + ", found the end of the file");
        }
        return lines_[index];
    }
    void ReadGenotype(const std::string& token, int line, const std::string& id,
                      const std::string& locus, int& allele1, int& allele2) const;

    std::string fileName_;
    std::vector<TextLine> lines_;
    int digits_ = 0;
    int ploidy_ = 0;
};

// Reads one genotype into two alleles, with 0 turned into kMissingAllele; a haploid allele is
// written to both outputs.
void SpagediReader::ReadGenotype(const std::string& token, int line, const std::string& id,
                                 const std::string& locus, int& allele1, int& allele2) const {
    const auto fail = [&](const std::string& why) {
        Fail(line, "expected the genotype of " + Quoted(id) + " at locus " + Quoted(locus) + " (" +
                       std::to_string(ploidy_) + (ploidy_ == 1 ? " allele" : " alleles") +
                       " of up to " + std::to_string(digits_) + " digits, 0 for missing), found " +
                       (token.empty() ? std::string("an empty field") : Quoted(token)) + why);
    };
    // An empty field is refused; a missing genotype must be written as zeros.
    if (token.empty())
        fail("; a missing genotype is written 0");
    std::vector<int> alleles;
    const bool runTogether = std::all_of(token.begin(), token.end(), IsDigit);
    // A token of digits only is cut into fields of digits_ digits each; other tokens are read as
    // runs of digits between separators.
    if (runTogether) {
        // All zeros, of any length, means every allele is missing: "000000" and "0" both give
        // ploidy zeros.
        if (token.find_first_not_of('0') == std::string::npos) {
            alleles.assign(static_cast<std::size_t>(ploidy_), 0);
        } else if (ploidy_ == 1 && token.size() <= static_cast<std::size_t>(digits_)) {
            alleles.push_back(std::stoi(token)); // one allele: leading zeros optional
        } else {
            // Example: 3 digits, "154158" gives 154 and 158; "15415" has length 5 and is refused.
            if (token.size() % static_cast<std::size_t>(digits_) != 0)
                fail(", a length that is not a multiple of the digits per allele");
            for (std::size_t pos = 0; pos < token.size(); pos += static_cast<std::size_t>(digits_))
                alleles.push_back(std::stoi(token.substr(pos, static_cast<std::size_t>(digits_))));
        }
    } else {
        std::size_t pos = 0;
        while (pos < token.size()) {
            // Letters are refused outright; any other non-digit, such as '/' in "154/158",
            // separates alleles.
            if (std::isalpha(static_cast<unsigned char>(token[pos])))
                fail(", letters where alleles are numbers");
            if (!IsDigit(token[pos])) {
                ++pos;
                continue;
            }
            const std::size_t start = pos;
            while (pos < token.size() && IsDigit(token[pos]))
                ++pos;
            // Example: with 2 digits per allele, "154/58" is refused for its three-digit 154.
            if (pos - start > static_cast<std::size_t>(digits_))
                fail(", an allele with more digits than the first line allows");
            alleles.push_back(std::stoi(token.substr(start, pos - start)));
        }
    }
    // Both forms must yield exactly ploidy alleles, so alleles[0] and, for a diploid, alleles[1]
    // exist below.
    if (alleles.size() != static_cast<std::size_t>(ploidy_)) {
        fail(", " + std::to_string(alleles.size()) +
             (alleles.size() == 1 ? " allele" : " alleles") +
             "; every individual needs the ploidy of the first line");
    }
    allele1 = alleles[0] == 0 ? kMissingAllele : alleles[0];
    allele2 = ploidy_ == 1 ? allele1 : (alleles[1] == 0 ? kMissingAllele : alleles[1]);
}

ImportedGenotypes SpagediReader::Read() {
    ImportedGenotypes genotypes;
    genotypes.fileName = fileName_;
    genotypes.formatName = "spagedi";

    const TextLine& countsLine = LineAt(0, "the first line of six counts");
    const std::vector<std::string> counts = Fields(countsLine.text);
    const char* countNames[] = {"the number of individuals",          "the number of categories",
                                "the number of spatial co-ordinates", "the number of loci",
                                "the number of digits per allele",    "the ploidy"};
    int value[6] = {};
    // Missing values read as empty and are refused like non-numbers.
    for (std::size_t k = 0; k < 6; ++k) {
        const std::string cell = k < counts.size() ? counts[k] : std::string();
        const std::optional<double> number = NumberFromText(cell);
        // The value must be whole, and the bound of 1e8 keeps the cast to int in range.
        if (!number || *number != std::floor(*number) || std::fabs(*number) > 1e8) {
            Fail(countsLine.number, "expected " + std::string(countNames[k]) +
                                        " (a whole number) as value " + std::to_string(k + 1) +
                                        " of the first line, found " +
                                        (cell.empty() ? "nothing" : Quoted(cell)));
        }
        value[k] = static_cast<int>(*number);
    }
    const int n = value[0];
    const int categories = value[1];
    const int coordinates = value[2];
    const int loci = value[3];
    digits_ = value[4];
    ploidy_ = value[5];
    const std::string at = fileName_ + ", line " + std::to_string(countsLine.number) + ": ";
    if (n < 1 || loci < 1 || categories < 0) {
        throw InputError(at +
                         "expected at least one individual and one locus and no negative "
                         "number of categories, found " +
                         std::to_string(n) + ", " + std::to_string(loci) + " and " +
                         std::to_string(categories));
    }
    // Zero or negative digits per allele are refused as dominant markers.
    if (digits_ <= 0) {
        throw InputError(at + "the file holds dominant markers (digits per allele " +
                         std::to_string(digits_) +
                         "); only codominant genotypes can be imported from SPAGeDi files");
    }
    if (digits_ > 3) {
        throw InputError(at + "expected 1 to 3 digits per allele, found " +
                         std::to_string(digits_));
    }
    // Allowed values are 0, 1, 2 and -2; with 1 co-ordinate the y position stays 0.
    if (coordinates > 2 || coordinates < -2 || coordinates == -1) {
        throw InputError(at + "the file gives " + std::to_string(coordinates) +
                         " spatial co-ordinates; expected 0, 1, 2 or -2 (latitude and "
                         "longitude): more than two co-ordinates cannot be analysed here");
    }
    if (ploidy_ < 1 || ploidy_ > 2) {
        throw InputError(at + "the file gives ploidy " + std::to_string(ploidy_) +
                         "; expected 1 or 2: only haploid and diploid genotypes can be analysed");
    }
    genotypes.ploidy = ploidy_;
    const int coordinateFields = std::abs(coordinates);
    genotypes.hasPositions = coordinates != 0;
    // Only -2 sets geographic co-ordinates; other counts leave coordKind as ImportedGenotypes sets
    // it.
    if (coordinates == -2)
        genotypes.coordKind = 2;

    // Line 2: n upper class limits, -n equal-count classes, or 0.
    const TextLine& classLine = LineAt(1, "the line of distance classes");
    const std::vector<std::string> classes = Fields(classLine.text);
    const std::string classNote =
        "the distance classes of line " + std::to_string(classLine.number);
    const std::optional<double> classCount =
        classes.empty() ? std::nullopt : NumberFromText(classes[0]);
    if (!classCount || *classCount != std::floor(*classCount)) {
        Fail(classLine.number, "expected the number of distance classes (0, n followed by n "
                               "limits, or -n), found " +
                                   (classes.empty() ? std::string("nothing") : Quoted(classes[0])));
    }
    if (*classCount > 0) {
        // A count of n needs n limits after it: "3 10 20 50" gives upper limits 10, 20 and 50.
        // Extra fields are ignored.
        if (classes.size() < *classCount + 1) {
            Fail(classLine.number, "expected " + classes[0] +
                                       " class limits after the count, found " +
                                       std::to_string(classes.size() - 1));
        }
        FileClasses given;
        given.scheme.Kind = ClassSchemeKind::Limits;
        given.scheme.Boundary = BoundaryRule::Upper;
        std::string limits;
        for (std::size_t k = 1; k <= *classCount; ++k) {
            const std::optional<double> limit = NumberFromText(classes[k]);
            if (!limit) {
                Fail(classLine.number, "expected class limit " + std::to_string(k) +
                                           " to be a number, found " + Quoted(classes[k]));
            }
            given.scheme.Limits.push_back(*limit);
            limits += (k > 1 ? ", " : "") + classes[k];
        }
        given.wording = classNote + " (upper limits " + limits + ")";
        genotypes.fileClasses = std::move(given);
    } else if (*classCount < 0) {
        FileClasses given;
        given.scheme.Kind = ClassSchemeKind::Count;
        given.scheme.Boundary = BoundaryRule::Upper;
        given.classCount = static_cast<int>(-*classCount);
        // substr(1) drops the minus sign: "-10" is worded as "10 classes".
        given.wording =
            classNote + " (" + classes[0].substr(1) + " classes of about equal pair counts)";
        genotypes.fileClasses = std::move(given);
    }

    const TextLine& labelLine = LineAt(2, "the line of column labels");
    const std::vector<std::string> labels = Fields(labelLine.text);
    // The name, a category column when categories is positive, then the co-ordinates; with
    // categories and -2 co-ordinates the first locus is field 4.
    const std::size_t firstLocus = 1 + (categories > 0 ? 1 : 0) + coordinateFields;
    const std::size_t fieldCount = firstLocus + loci;
    if (labels.size() != fieldCount) {
        Fail(labelLine.number, "expected " + std::to_string(fieldCount) + " column labels (name, " +
                                   (categories > 0 ? "category, " : "") +
                                   std::to_string(coordinateFields) + " co-ordinates and " +
                                   std::to_string(loci) + " loci, as line 1 gives), found " +
                                   std::to_string(labels.size()));
    }
    // The labels after the co-ordinates name the loci, in order.
    genotypes.locusNames.assign(labels.begin() + static_cast<std::ptrdiff_t>(firstLocus),
                                labels.end());
    genotypes.title = "SPAGeDi data " + fileName_;

    // One line per individual: a count the file cannot hold is refused
    // before anything is allocated for it.
    if (static_cast<std::size_t>(n) > lines_.size() - 3) {
        Fail(countsLine.number, "expected " + std::to_string(n) +
                                    " individuals as line 1 announces, but the file has " +
                                    std::to_string(lines_.size() - 3) + " lines after its header");
    }
    genotypes.allele1 = Table<int>(static_cast<std::size_t>(n), static_cast<std::size_t>(loci));
    genotypes.allele2 = Table<int>(static_cast<std::size_t>(n), static_cast<std::size_t>(loci));
    // Categories become populations numbered in order of first appearance.
    std::map<std::string, int> categoryIndex;
    std::size_t index = 3;
    for (int i = 0; i < n; ++i, ++index) {
        const TextLine& line = LineAt(index, "individual " + std::to_string(i + 1) + " of " +
                                                 std::to_string(n) + " and then a line 'END'");
        const std::vector<std::string> fields = Fields(line.text);
        // An early "END" gets its own message instead of a field count.
        if (fields.size() == 1 && fields[0] == "END") {
            Fail(line.number, "expected individual " + std::to_string(i + 1) + " of the " +
                                  std::to_string(n) + " that line 1 announces, found 'END'");
        }
        if (fields.size() != fieldCount) {
            Fail(line.number, "expected " + std::to_string(fieldCount) +
                                  " fields separated by tabs, as the column labels give, found " +
                                  std::to_string(fields.size()));
        }
        const std::string& id = fields[0];
        genotypes.samples.push_back({id, line.number});
        int population = 0;
        if (categories > 0) {
            const auto [where, inserted] = categoryIndex.emplace(
                fields[1], static_cast<int>(genotypes.populationNames.size()));
            if (inserted)
                genotypes.populationNames.push_back(fields[1]);
            population = where->second;
        } else if (genotypes.populationNames.empty()) {
            genotypes.populationNames.emplace_back();
        }
        genotypes.populationOfSample.push_back(population);
        double position[2] = {0, 0};
        for (int k = 0; k < coordinateFields; ++k) {
            // Co-ordinates sit after the name and the optional category field.
            const std::string& cell = fields[1 + (categories > 0 ? 1 : 0) + k];
            const std::optional<double> number = NumberFromText(cell);
            if (!number) {
                Fail(line.number,
                     "expected the co-ordinate " +
                         Quoted(labels[1 + (categories > 0 ? 1 : 0) + k]) + " of " + Quoted(id) +
                         " (a number with a period as decimal point), found " + Quoted(cell));
            }
            position[k] = *number;
        }
        if (coordinates == -2) {
            // Latitude comes first in the file; longitude is this program's x.
            if (std::fabs(position[0]) > 90 || std::fabs(position[1]) > 180) {
                Fail(line.number, "expected latitude (-90..90) then longitude (-180..180) of " +
                                      Quoted(id) + ", found " + Quoted(fields[firstLocus - 2]) +
                                      " and " + Quoted(fields[firstLocus - 1]));
            }
            // The file gives latitude then longitude; the swap stores longitude as x and latitude
            // as y.
            std::swap(position[0], position[1]);
        }
        // Without co-ordinates posX and posY stay empty.
        if (coordinates != 0) {
            genotypes.posX.push_back(position[0]);
            genotypes.posY.push_back(position[1]);
        }
        for (int l = 0; l < loci; ++l) {
            ReadGenotype(
                fields[firstLocus + static_cast<std::size_t>(l)], line.number, id,
                genotypes.locusNames[static_cast<std::size_t>(l)],
                genotypes.allele1(static_cast<std::size_t>(i), static_cast<std::size_t>(l)),
                genotypes.allele2(static_cast<std::size_t>(i), static_cast<std::size_t>(l)));
        }
    }
    // index now points at the line after the last individual, which must be "END".
    const TextLine& end = LineAt(index, "a line 'END' after the " + std::to_string(n) +
                                            " individuals that line 1 announces");
    if (TrimBlanks(end.text) != "END") {
        Fail(end.number, "expected a line 'END' after the " + std::to_string(n) +
                             " individuals that line 1 announces, found " +
                             Quoted(TrimBlanks(end.text)));
    }
    // Lines after "END" are not read; a note says so.
    if (index + 1 < lines_.size())
        genotypes.notes.push_back("the lines after 'END' were not taken over");
    return genotypes;
}

} // namespace

// Reads the whole text in one pass; any fault throws an InputError naming the file and the line.
ImportedGenotypes ParseSpagediFile(std::string_view text, const std::string& fileName) {
    return SpagediReader(text, fileName).Read();
}

} // namespace tolmara
