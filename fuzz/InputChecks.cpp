/*
 * Checks that the input readers keep their promises on arbitrary bytes. Each public check runs a
 * reader, loader or importer, catches what it throws, and returns "" or a short description of the
 * first broken rule. CheckMessage holds loader and reader messages to the strict 'NAME, line N:
 * expected ..., found ...' form, while CheckImportMessage allows the looser importer forms.
 * CheckDataSet checks sizes and finiteness per data kind. CheckImport passes one text through an
 * importer, then through BuildImportedDataSet with a sheet built here, then through the sample
 * sheet parser and the format recognition. CheckReadingAs steps ListDirectedReader and checks each
 * value and line against the text it came from.
 */
#include "InputChecks.h"

#include "input/Importers.h"
#include "input/InputError.h"
#include "input/ListDirectedReader.h"
#include "input/Loaders.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <vector>

namespace tolmara::fuzz {

namespace {

// The last line a message may name: one more than the line ends in the file
// (CR LF counts once).
int LastLine(std::string_view text) {
    int ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++ends;
    }
    return ends + 1;
}

// Compares pointers, not content: a view into a copy of the text fails even when its bytes are
// equal.
bool Within(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// Only bytes 0x20 to 0x7e pass, so tab, CR, LF and every byte of 0x80 or above fail. The empty
// string passes.
bool Printable(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e)
            return false;
    }
    return true;
}

// Quotes at most the first 60 bytes, turns each non-printable byte into '?', and marks a cut with
// '...'. A problem report therefore stays short and printable even when it quotes a long binary
// message.
std::string Shown(std::string_view text) {
    std::string shown;
    for (char c : text.substr(0, 60)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += (byte >= 0x20 && byte < 0x7f) ? c : '?';
    }
    return "'" + shown + (text.size() > 60 ? "...'" : "'");
}

// The two file-level forms are accepted as soon as their prefix matches. Any other message must
// start with 'NAME, line N' with N in 1..lastLine, have ': expected ' right after the digits, and
// have ', found ' somewhere after them.
std::string CheckMessage(const std::string& message, const std::string& fileName, int lastLine) {
    const std::string_view text = message;
    const auto problem = [&](const std::string& what) { return what + ": " + Shown(text); };
    if (!Printable(text))
        return problem("message with bytes that are not printable ASCII");
    for (const char* fileLevel : {": cannot be opened: ", ": cannot be read: "}) {
        if (text.starts_with(fileName + fileLevel))
            return "";
    }
    const std::string prefix = fileName + ", line ";
    if (!text.starts_with(prefix))
        return problem("message without the file name and line");
    std::size_t i = prefix.size();
    long long line = 0;
    // The loop stops once line exceeds lastLine, so a long digit run cannot overflow long long.
    // With lastLine 3 and "45: ...", line becomes 4 after one digit and the loop stops; 4 > 3 then
    // fails the range test. A message with no digits leaves line at 0, which also fails.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && line <= lastLine)
        line = line * 10 + (text[i++] - '0');
    if (line < 1 || line > lastLine)
        return problem("message naming line " + std::to_string(line) + " of a file of " +
                       std::to_string(lastLine) + " lines");
    if (text.substr(i, 11) != ": expected ")
        return problem("message without ': expected '");
    if (text.find(", found ", i) == std::string_view::npos)
        return problem("message without ', found '");
    return "";
}

bool AllFinite(const std::vector<double>& values) {
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Checks the rules every kind shares first (matching kind, one-line title, positions sized to
// SampleCount and finite), then the tables of that kind. n is cast before SampleCount is tested,
// but the comparisons that use n come after the negative case has already returned.
std::string CheckDataSet(const DataSetFields& data, SampleDataKind kind) {
    const auto n = static_cast<std::size_t>(data.SampleCount);
    if (data.DataKind != kind)
        return "loaded with another data kind";
    if (data.DataSetName.find_first_of("\r\n") != std::string::npos)
        return "title with a line end in it";
    if (data.SampleCount < 0 || data.PosX.size() != n || data.PosY.size() != n)
        return "positions do not match the number of samples";
    if (!AllFinite(data.PosX) || !AllFinite(data.PosY))
        return "a position that is not a finite number";

    switch (kind) {
    case SampleDataKind::Multilocus: {
        const auto l = static_cast<std::size_t>(data.LocusCount);
        if (data.LocusCount < 0 || data.LocusNames.size() != l || data.LocusSelected.size() != l)
            return "locus names or selection do not match the number of loci";
        for (const Table<double>* alleles : {&data.Allele1, &data.Allele2}) {
            // Both allele tables must be n rows by l columns with exactly n*l cells. Beyond that,
            // any finite value passes.
            if (alleles->rows != n || alleles->cols != l || alleles->cells.size() != n * l)
                return "allele table of the wrong size";
            if (!AllFinite(alleles->cells))
                return "an allele that is not a finite number";
        }
        return "";
    }
    case SampleDataKind::Allel: {
        const auto l = static_cast<std::size_t>(data.LocusCount);
        const FrequencyTable& freq = data.AlleleFreq;
        if (data.LocusCount < 0 || data.LocusNames.size() != l || data.LocusSelected.size() != l ||
            data.AlleleCount.size() != l)
            return "locus names, selection or allele counts do not match the number of loci";
        // The table is indexed population, locus, allele slot, and alleleSlots is shared by every
        // locus. Example: n 2, l 3 and 4 slots need 24 cells.
        if (freq.populations != n || freq.loci != l || freq.alleleSlots < 1 ||
            freq.cells.size() != n * l * freq.alleleSlots)
            return "frequency table of the wrong size";
        for (std::size_t j = 0; j < l; ++j) {
            const int count = data.AlleleCount[j];
            // Each locus needs between 1 and alleleSlots alleles. The slots past its count must
            // hold exactly 0; a NaN there fails too, because NaN != 0 is true.
            if (count < 1 || static_cast<std::size_t>(count) > freq.alleleSlots)
                return "allele count of locus " + std::to_string(j + 1) + " outside the table";
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t a = static_cast<std::size_t>(count); a < freq.alleleSlots; ++a) {
                    if (freq(i, j, a) != 0)
                        return "a frequency beyond the allele count of its locus";
                }
            }
        }
        // A population without a typed allele at a locus has unknown
        // frequencies there: all of them NaN, never some.
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < l; ++j) {
                const std::size_t count = static_cast<std::size_t>(data.AlleleCount[j]);
                // This loop runs after the count loop above has returned on any bad count, so
                // count is known to lie in 1..alleleSlots here. A NaN counts as unknown, and an
                // infinity fails.
                std::size_t unknown = 0;
                for (std::size_t a = 0; a < count; ++a) {
                    const double value = freq(i, j, a);
                    if (std::isnan(value))
                        ++unknown;
                    else if (!std::isfinite(value))
                        return "a frequency that is not a finite number";
                }
                // Example with count 3: NaN NaN NaN passes, 0.2 0.3 0.5 passes, and NaN 0.5 0.5
                // fails.
                if (unknown != 0 && unknown != count)
                    return "a population with some frequencies of a locus unknown, not all";
            }
        }
        return "";
    }
    case SampleDataKind::Kontinuierlich:
    case SampleDataKind::RAPD: {
        const auto t = static_cast<std::size_t>(data.TraitCount);
        if (data.TraitCount < 0 || data.TraitNames.size() != t || data.LocusSelected.size() != t)
            return "names or selection do not match the number of traits or bands";
        if (data.TraitValues.rows != n || data.TraitValues.cols != t ||
            data.TraitValues.cells.size() != n * t)
            return "trait or band table of the wrong size";
        // A Kontinuierlich load must either throw a message or return at least two rows. One
        // loaded row counts as a failure of the check.
        if (kind == SampleDataKind::Kontinuierlich && n < 2)
            return "traits standardised over fewer than two data sets";
        if (!AllFinite(data.TraitValues.cells))
            return "a trait or band value that is not a finite number";
        return "";
    }
    case SampleDataKind::None:
        break;
    }
    // Reached for None, or for a kind value outside the enumerators.
    return "no data kind";
}

// The number form of one value: a number it reads as must be finite and be
// the number strtod reads; a plain decimal number strtod reads in range must
// be accepted.
std::string CheckNumberForm(std::string_view text) {
    // strtod needs a NUL-terminated string, which is why the view is copied.
    const std::string copy(text);
    // errno is cleared first because strtod only sets it on error. A stale ERANGE would otherwise
    // mark a good number as out of range.
    errno = 0;
    char* end = nullptr;
    const double expected = std::strtod(copy.c_str(), &end);
    // strtod's value is taken as a reference only when it consumed every byte without a range
    // error. "1e999" sets ERANGE, so it sets no expectation.
    const bool readWhole = !copy.empty() && end == copy.c_str() + copy.size() && errno != ERANGE;
    const std::optional<double> number = NumberFromText(text);
    // A number NumberFromText returns must be finite and, when strtod read the whole text, must
    // equal strtod's value. A refusal fails only when strtod read all of it and the text holds
    // nothing but digits, signs, dots and e/E. So "inf", "nan" and hex forms may be refused.
    if (number) {
        if (!std::isfinite(*number))
            return "number that is not finite from " + Shown(text);
        if (readWhole && expected != *number)
            return "number " + std::to_string(*number) + " where strtod reads " +
                   std::to_string(expected) + " from " + Shown(text);
    } else if (readWhole && copy.find_first_not_of("0123456789+-.eE") == std::string::npos) {
        return "decimal number refused: " + Shown(text);
    }
    return "";
}

// Values calls NextValue only, Lines calls NextLine only, and Mixed picks one of the two at each
// step.
enum class ReadMode { Values, Lines, Mixed };

// Each step reads one value or one line and checks it. The loop ends at the first read that fails
// where failing is allowed. previousLine keeps value lines from going backwards, and
// failuresChecked limits the FailFound message checks to the first 8 values read.
std::string CheckReadingAs(std::string_view text, ReadMode mode) {
    const std::string fileName = "fuzz.txt";
    const int lastLine = LastLine(text);
    ListDirectedReader reader(text, fileName);
    int previousLine = 1;
    int failuresChecked = 0;
    for (std::size_t step = 0;; ++step) {
        const std::size_t before = reader.RemainingBytes();
        // In Mixed mode, step k looks at byte k of the text, wrapping round, and an odd byte means
        // a line read. For "ab", 'a' (0x61) gives a line and 'b' (0x62) gives a value.
        const bool readLine = mode == ReadMode::Lines ||
                              (mode == ReadMode::Mixed && !text.empty() &&
                               (static_cast<unsigned char>(text[step % text.size()]) & 1) != 0);
        if (readLine) {
            std::string_view line;
            if (!reader.NextLine(line)) {
                // NextLine may only fail when no byte is left.
                if (before != 0)
                    return "no line read with " + std::to_string(before) + " bytes left";
                break;
            }
            if (!Within(line, text) || line.find_first_of("\r\n") != std::string_view::npos)
                return "line outside the text or with a line end: " + Shown(line);
        } else {
            ListValue value;
            if (!reader.NextValue(value)) {
                // before is the count of unread bytes, so the unread rest is the tail of the text.
                // A failed value read is allowed only when that tail is whitespace.
                const std::string_view rest = text.substr(text.size() - before);
                if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos)
                    return "no value read before " + Shown(rest);
                try {
                    // FailAtEnd is expected to throw an InputError, whose message is checked like
                    // any other. If it returns without throwing, nothing is checked.
                    reader.FailAtEnd("a value");
                } catch (const InputError& error) {
                    if (std::string problem = CheckMessage(error.what(), fileName, lastLine);
                        !problem.empty())
                        return problem;
                }
                break;
            }
            // value.text is the content and value.written is what stood in the file. Both must be
            // views into the original text.
            if (!Within(value.text, text) || !Within(value.written, text))
                return "value outside the text";
            // Value lines must never decrease and must stay within 1..lastLine.
            if (value.line < previousLine || value.line > lastLine)
                return "value on line " + std::to_string(value.line) + " after line " +
                       std::to_string(previousLine) + ", of " + std::to_string(lastLine);
            previousLine = value.line;
            // A quoted value may hold separators but no quote or line end. An unquoted value holds
            // no separator, and its text must be exactly what was written.
            if (value.quoted) {
                if (value.text.find_first_of("\"\r\n") != std::string_view::npos)
                    return "quoted value with a quote or line end in it: " + Shown(value.text);
            } else if (value.text.find_first_of(" \t,\r\n") != std::string_view::npos ||
                       value.text != value.written) {
                return "unquoted value with a separator in it: " + Shown(value.written);
            } else if (value.text.empty()) {
                // Only a comma right where a value should start gives an
                // empty value ("1,,2" holds three).
                const std::size_t at = static_cast<std::size_t>(value.text.data() - text.data());
                // The offset of the empty value's view into the text must land on a comma.
                if (at >= text.size() || text[at] != ',')
                    return "empty value not before a comma";
            }
            if (std::string problem = CheckNumberForm(value.text); !problem.empty())
                return problem;
            if (failuresChecked < 8) {
                ++failuresChecked;
                try {
                    // Each of the first 8 values is made into a failure message as if it had been
                    // the wrong thing. That message, with the note from NotANumberNote, must have
                    // the expected/found form.
                    reader.FailFound(value, "a value", ListDirectedReader::NotANumberNote(value));
                } catch (const InputError& error) {
                    if (std::string problem = CheckMessage(error.what(), fileName, lastLine);
                        !problem.empty())
                        return problem;
                }
            }
        }
        // Every successful read must consume at least one byte. RemainingBytes then shrinks on
        // each step, so the loop cannot run forever.
        if (reader.RemainingBytes() >= before)
            return "a read that took nothing from the text";
    }
    return "";
}

// Importers and the sample sheet also complain about the file as a whole
// ("NAME: the file holds no samples") and name columns after the line.
std::string CheckImportMessage(const std::string& message, const std::string& fileName,
                               int lastLine) {
    // Looser than CheckMessage. Besides 'NAME, line N' it accepts any 'NAME: ...' whole-file
    // message. After the line number either ': ' or ', column ' may follow, and no expected/found
    // wording is required.
    const std::string_view text = message;
    if (!Printable(text))
        return "message with bytes that are not printable ASCII: " + Shown(text);
    const std::string prefix = fileName + ", line ";
    if (!text.starts_with(prefix))
        return text.starts_with(fileName + ": ") ? ""
                                                 : "message without the file name: " + Shown(text);
    std::size_t i = prefix.size();
    long long line = 0;
    // The same overflow-bounded digit reading as in CheckMessage.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && line <= lastLine)
        line = line * 10 + (text[i++] - '0');
    if (line < 1 || line > lastLine)
        return "message naming line " + std::to_string(line) + " of a file of " +
               std::to_string(lastLine) + " lines: " + Shown(text);
    if (text.substr(i, 2) != ": " && text.substr(i, 9) != ", column ")
        return "message without ': ' after the line: " + Shown(text);
    return "";
}

// A sheet that places every sample of the genotypes, so that the import
// goes on to the recoding and the pooling.
SampleSheet SheetPlacingEverySample(const ImportedGenotypes& genotypes) {
    // Positions cycle through i mod 13 and i mod 7, so sample 20 sits at (7, 6). A repeated id
    // keeps the row of its first sample: emplace leaves rowById unchanged and the row is not
    // pushed.
    SampleSheet sheet;
    sheet.fileName = "sheet.csv";
    sheet.positions = SheetPositionKind::Planar;
    for (std::size_t i = 0; i < genotypes.samples.size(); ++i) {
        const std::string& id = genotypes.samples[i].id;
        if (sheet.rowById.emplace(id, sheet.rows.size()).second) {
            sheet.rows.push_back(
                {id, "", true, static_cast<double>(i % 13), static_cast<double>(i % 7), 1});
        }
    }
    return sheet;
}

} // namespace

// Runs four stages in order, each in its own try: the format parser, BuildImportedDataSet under
// Multilocus and under Allel, ParseSampleSheet on the same text, and RecognizeFormat. A
// well-formed InputError from the parser ends only the first stage, and the later stages still
// run. Any problem is returned at once.
std::string CheckImport(DataFileFormat format, std::string_view text, const std::string& fileName) {
    const int lastLine = LastLine(text);
    try {
        const ImportedGenotypes genotypes = ParseImportedFile(format, text, fileName);
        const std::size_t n = genotypes.samples.size();
        const std::size_t loci = genotypes.locusNames.size();
        // Each sample needs one population index and one allele per locus in each table. Positions
        // are checked only when hasPositions is set.
        if (genotypes.populationOfSample.size() != n ||
            genotypes.allele1.cells.size() != n * loci ||
            genotypes.allele2.cells.size() != n * loci ||
            (genotypes.hasPositions && (genotypes.posX.size() != n || genotypes.posY.size() != n)))
            return "imported genotypes whose sizes do not match the number of samples";
        for (const int p : genotypes.populationOfSample) {
            if (p < 0 || static_cast<std::size_t>(p) >= genotypes.populationNames.size())
                return "a sample in a population that is not there";
        }
        const SampleSheet sheet = SheetPlacingEverySample(genotypes);
        for (const SampleDataKind kind : {SampleDataKind::Multilocus, SampleDataKind::Allel}) {
            ImportChoices choices;
            choices.kind = kind;
            choices.sheet = &sheet;
            try {
                // BuildImportedDataSet is given a moved copy, so the second kind starts from the
                // same parsed genotypes as the first.
                ImportedGenotypes copy = genotypes;
                const ImportedDataSet imported = BuildImportedDataSet(std::move(copy), choices);
                if (std::string problem = CheckDataSet(imported.data, kind); !problem.empty())
                    return problem;
            } catch (const InputError& error) {
                const std::string message = error.what();
                // A build message may name the imported file or the sheet made here, and either
                // name is accepted. No line number is required.
                if (!message.starts_with(fileName + ": ") && !message.starts_with("sheet.csv: "))
                    return "import message without the file name: " + Shown(message);
                if (!Printable(message))
                    return "import message with bytes that are not printable ASCII";
            }
        }
    } catch (const InputError& error) {
        if (std::string problem = CheckImportMessage(error.what(), fileName, lastLine);
            !problem.empty())
            return problem;
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught before std::exception, so running out of memory gets its own report.
        return "ran out of memory";
    } catch (const std::exception& error) {
        return std::string("threw an exception that is not an InputError: ") + error.what();
    }
    try {
        const SampleSheet sheet = ParseSampleSheet(text, fileName);
        for (const SampleSheetRow& row : sheet.rows) {
            // Find must return this very row by address, so each id must lead to exactly one row.
            if (sheet.Find(row.id) != &row ||
                (row.hasPosition && (!std::isfinite(row.x) || !std::isfinite(row.y))))
                return "a sheet row that is not found by its id or has a position out of range";
        }
    } catch (const InputError& error) {
        // The verdict on a sheet message is returned directly, even when it is "", so recognition
        // is skipped whenever the sheet parser throws an InputError.
        return CheckImportMessage(error.what(), fileName, lastLine);
    } catch (const std::exception& error) {
        return std::string("the sheet threw an exception that is not an InputError: ") +
               error.what();
    }
    try {
        // The result of recognition is discarded. Only a thrown message is checked, and it must
        // start with the file name.
        RecognizeFormat(text, fileName);
    } catch (const InputError& error) {
        if (!std::string_view(error.what()).starts_with(fileName + ": "))
            return "recognition message without the file name";
    }
    return "";
}

// Dispatches on kind to the matching loader. None ends in an InputError naming the file.
DataSetFields ParseDataText(SampleDataKind kind, std::string_view text,
                            const std::string& fileName) {
    switch (kind) {
    case SampleDataKind::Multilocus:
        return ParseMultilocusFile(text, fileName);
    case SampleDataKind::Allel:
        return ParseAlleleFrequencyFile(text, fileName);
    case SampleDataKind::Kontinuierlich:
        return ParseTraitFile(text, fileName);
    case SampleDataKind::RAPD:
        return ParseBandFile(text, fileName);
    case SampleDataKind::None:
        break;
    }
    throw InputError(fileName + ": no data kind was chosen to read it as");
}

// A returned data set goes through CheckDataSet, and an InputError through CheckMessage, so loader
// messages must take the strict form. Any other exception is itself a failure.
std::string CheckLoad(const std::function<DataSetFields()>& load, SampleDataKind kind,
                      std::string_view text, const std::string& fileName) {
    try {
        const DataSetFields data = load();
        return CheckDataSet(data, kind);
    } catch (const InputError& error) {
        return CheckMessage(error.what(), fileName, LastLine(text));
    } catch (const std::bad_alloc&) {
        return "ran out of memory";
    } catch (const std::exception& error) {
        return std::string("threw an exception that is not an InputError: ") + error.what();
    }
}

std::string CheckParse(SampleDataKind kind, std::string_view text, const std::string& fileName) {
    return CheckLoad([&] { return ParseDataText(kind, text, fileName); }, kind, text, fileName);
}

std::string CheckListReader(std::string_view text) {
    // Stops at the first mode that reports a problem.
    for (const ReadMode mode : {ReadMode::Values, ReadMode::Lines, ReadMode::Mixed}) {
        if (std::string problem = CheckReadingAs(text, mode); !problem.empty())
            return problem;
    }
    return "";
}

} // namespace tolmara::fuzz
