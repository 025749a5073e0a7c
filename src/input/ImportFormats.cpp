// The names of the data file formats and their recognition from content.
// Recognition looks only at the signature of each format (its first lines),
// so a file of a recognised format that is faulty further on gets the
// reader's message about its fault, not a vague "unknown format".

#include "input/Importers.h"
#include "input/InputError.h"
#include "input/ListDirectedReader.h"
#include "input/TextLines.h"

#include <algorithm>
#include <cmath>

namespace tolmara {

namespace {

// Pairs each format with its name, used for lookup, and its title, used for display.
struct FormatNames {
    DataFileFormat format;
    const char* name;
    const char* title;
};

constexpr FormatNames kFormats[] = {
    {DataFileFormat::Native, "native", "native"},
    {DataFileFormat::Genepop, "genepop", "Genepop"},
    {DataFileFormat::Genalex, "genalex", "GenAlEx"},
    {DataFileFormat::Spagedi, "spagedi", "SPAGeDi"},
    {DataFileFormat::Vcf, "vcf", "VCF"},
    {DataFileFormat::Fstat, "fstat", "FSTAT"},
    {DataFileFormat::Structure, "structure", "STRUCTURE"},
    {DataFileFormat::Genetix, "genetix", "GENETIX"},
};

bool IsWholeNumber(std::string_view text) {
    // True only for text that parses as a number with no fractional part, so "12" and "12.0" pass
    // and "12.5" fails.
    const std::optional<double> number = NumberFromText(text);
    return number && *number == std::floor(*number);
}

// Each returns "" when the text has the format's signature, else why not.
std::string VcfMismatch(const std::vector<TextLine>& lines) {
    // Compares only the first 16 characters of the first line, so any VCF version number that
    // follows is accepted.
    if (!lines.empty() && lines.front().text.substr(0, 16) == "##fileformat=VCF")
        return {};
    return "its first line is not '##fileformat=VCFv4.x'";
}

std::string SpagediMismatch(const std::vector<TextLine>& lines) {
    for (const TextLine& line : lines) {
        const std::string_view text = TrimBlanks(line.text);
        // Blank lines and lines starting with "//" are skipped, so only the first other line
        // decides.
        if (text.empty() || text.substr(0, 2) == "//")
            continue;
        const std::vector<std::string_view> words = BlankSeparatedWords(text);
        // A line of six words passes only if all six are whole numbers; any other first line ends
        // the search.
        if (words.size() == 6 && std::all_of(words.begin(), words.end(), IsWholeNumber))
            return {};
        break;
    }
    return "its first line is not six whole numbers";
}

std::string GenalexMismatch(const std::vector<TextLine>& lines) {
    for (const TextLine& line : lines) {
        if (IsBlankText(line.text))
            continue;
        // The separator is detected for this line alone, so tab-, comma- or blank-separated counts
        // all pass.
        const std::vector<std::string> cells =
            SplitCells(line.text, DetectCellSeparator(line.text));
        if (cells.size() >= 3 &&
            std::all_of(cells.begin(), cells.begin() + 3,
                        [](const std::string& cell) { return IsWholeNumber(cell); })) {
            return {};
        }
        break;
    }
    return "its first row does not open with the counts of loci, samples and populations";
}

std::string GenepopMismatch(const std::vector<TextLine>& lines) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view text = TrimBlanks(lines[i].text);
        // OR-ing with 0x20 folds upper-case letters to lower case, so "POP", "Pop" and "pop" all
        // match. The title line is skipped because the scan starts at the second line.
        if (text.size() != 3 || (text[0] | 0x20) != 'p' || (text[1] | 0x20) != 'o' ||
            (text[2] | 0x20) != 'p') {
            continue;
        }
        // Only the next non-blank line after the first Pop line is checked; it has to hold the
        // comma that separates an individual's name from its genotypes.
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            if (IsBlankText(lines[j].text))
                continue;
            if (lines[j].text.find(',') != std::string_view::npos)
                return {};
            break;
        }
        break;
    }
    return "it has no line 'Pop' followed by an individual 'name , genotypes'";
}

std::string NativeMismatch(std::string_view text) {
    ListDirectedReader reader(text, "");
    std::string_view title;
    ListValue count;
    // The count must be unquoted, so a quoted number after the title is not taken as a native
    // header.
    if (reader.NextLine(title) && reader.NextValue(count) && !count.quoted &&
        IsWholeNumber(count.text)) {
        return {};
    }
    return "its title line is not followed by a count";
}

} // namespace

const char* FormatName(DataFileFormat format) {
    for (const FormatNames& names : kFormats) {
        if (names.format == format)
            return names.name;
    }
    // A format not listed in the table gets an empty name, and FormatTitle below does the same.
    return "";
}

const char* FormatTitle(DataFileFormat format) {
    for (const FormatNames& names : kFormats) {
        if (names.format == format)
            return names.title;
    }
    return "";
}

std::optional<DataFileFormat> FormatByName(std::string_view name) {
    for (const FormatNames& names : kFormats) {
        // Matching is exact and case-sensitive against the lower-case names.
        if (name == names.name)
            return names.format;
    }
    return std::nullopt;
}

DataFileFormat RecognizeFormat(std::string_view text, const std::string& fileName) {
    const std::vector<TextLine> lines = SplitTextLines(text);
    // VCF is tried first because its signature is a fixed first line. Every reason for a mismatch
    // is kept, so that the error can list why each format was refused.
    const std::string vcf = VcfMismatch(lines);
    if (vcf.empty())
        return DataFileFormat::Vcf;
    const std::string spagedi = SpagediMismatch(lines);
    if (spagedi.empty())
        return DataFileFormat::Spagedi;
    // Before GenAlEx: a tab-separated FSTAT header is a row of counts too.
    const std::string fstat = FstatMismatch(lines);
    if (fstat.empty())
        return DataFileFormat::Fstat;
    const std::string genalex = GenalexMismatch(lines);
    if (genalex.empty())
        return DataFileFormat::Genalex;
    const std::string genepop = GenepopMismatch(lines);
    if (genepop.empty())
        return DataFileFormat::Genepop;
    const std::string genetix = GenetixMismatch(lines);
    if (genetix.empty())
        return DataFileFormat::Genetix;
    const std::string structure = StructureMismatch(lines);
    if (structure.empty())
        return DataFileFormat::Structure;
    // Native is tried last; a file that matches none of the formats raises an error naming every
    // reason.
    const std::string native = NativeMismatch(text);
    if (native.empty())
        return DataFileFormat::Native;
    throw InputError(fileName + ": the format of the file was not recognised; tried SPAGeDi (" +
                     spagedi + "), GenAlEx (" + genalex + "), Genepop (" + genepop + "), FSTAT (" +
                     fstat + "), GENETIX (" + genetix + "), STRUCTURE (" + structure + "), VCF (" +
                     vcf + ") and the native formats (" + native + ")");
}

ImportedGenotypes ParseImportedFile(DataFileFormat format, std::string_view text,
                                    const std::string& fileName, const ImportOptions& options) {
    switch (format) {
    case DataFileFormat::Fstat:
        return ParseFstatFile(text, fileName);
    case DataFileFormat::Structure:
        return ParseStructureFile(text, fileName, options.structureColumns);
    case DataFileFormat::Genetix:
        return ParseGenetixFile(text, fileName);
    case DataFileFormat::Genepop:
        return ParseGenepopFile(text, fileName);
    case DataFileFormat::Genalex:
        return ParseGenalexFile(text, fileName);
    case DataFileFormat::Spagedi:
        return ParseSpagediFile(text, fileName);
    case DataFileFormat::Vcf:
        // VCF and native files are refused here because other readers handle them.
        throw InputError(fileName + ": a VCF file is read by the VCF reader");
    case DataFileFormat::Native:
        break;
    }
    throw InputError(fileName + ": a native file is read by the loader of its kind");
}

} // namespace tolmara
