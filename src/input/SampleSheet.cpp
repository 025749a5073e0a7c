/*
 * Reads a delimited sample sheet into rows keyed by sample id or population name, then matches the
 * samples of a data file to those rows and copies their positions over. ParseSampleSheet finds the
 * columns through ReadHeader, decides the sheet's form and position kind, and fills both `rows`
 * and the `rowById` index that Find and the matchers rely on. Callers go from parsing to
 * CoordKindForSheet, then to MatchSamplesToSheet or MatchSamplesInOrder, and pass the resulting
 * SheetMatch to PlaceSamples and MatchSummaryLines. Every fault becomes an InputError naming the
 * file and the line.
 */
#include "input/SampleSheet.h"

#include "input/FileText.h"
#include "input/InputError.h"
#include "input/ListDirectedReader.h"
#include "input/TextLines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace tolmara {

namespace {

// Count is the number of roles and sizes the Columns array; the other enumerators must keep the
// order of RoleTable, which is indexed by role elsewhere.
enum class Role { Id, Population, X, Y, Longitude, Latitude, Count };

// One role with the wording used in messages and the lower-case header names that select it.
struct RoleNames {
    Role role;
    const char* description; // for messages
    std::vector<std::string_view> aliases;
};

// Built once on first use; its entries follow the order of Role, so entry k describes Role k.
const std::vector<RoleNames>& RoleTable() {
    static const std::vector<RoleNames> table = {
        {Role::Id, "the sample id", {"id", "name", "sample", "individual", "ind"}},
        {Role::Population, "the population", {"pop", "population", "site"}},
        {Role::X, "the x position", {"x"}},
        {Role::Y, "the y position", {"y"}},
        {Role::Longitude, "the longitude", {"lon", "long", "longitude"}},
        {Role::Latitude, "the latitude", {"lat", "latitude"}},
    };
    return table;
}

// Header names are matched without regard to case, so "ID" and "Lat" find their roles.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

std::string Quoted(std::string_view text) {
    return ListDirectedReader::QuotedForMessage(text);
}

std::string LineText(const std::string& fileName, int line) {
    return fileName + ", line " + std::to_string(line);
}

// Marks a role whose column the header does not name.
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// Maps each role to its header column, or kNoColumn, and keeps the header cells so that messages
// can quote a column by its own spelling.
struct Columns {
    std::array<std::size_t, static_cast<std::size_t>(Role::Count)> index;
    std::vector<std::string> headers;

    Columns() { index.fill(kNoColumn); }
    std::size_t& operator[](Role role) { return index[static_cast<std::size_t>(role)]; }
    std::size_t operator[](Role role) const { return index[static_cast<std::size_t>(role)]; }
    bool Has(Role role) const { return (*this)[role] != kNoColumn; }
};

// Without an id column a sheet can still be read: its rows in the data
// file's order, or, with pop and position columns, one row per population.
bool IdColumnNeeded(const Columns& columns, bool rowsInFileOrder) {
    const bool populationRows =
        columns.Has(Role::Population) && (columns.Has(Role::X) || columns.Has(Role::Longitude));
    return !rowsInFileOrder && !populationRows;
}

// Splits the header at the sheet's separator, assigns each cell that matches an alias to its role,
// and enforces the column rules: no role twice, an id column unless IdColumnNeeded excuses it, x
// with y and lon with lat, and not both planar and geographic positions.
Columns ReadHeader(const TextLine& header, char separator, const std::string& fileName,
                   bool rowsInFileOrder) {
    Columns columns;
    columns.headers = SplitCells(header.text, separator);
    for (std::size_t c = 0; c < columns.headers.size(); ++c) {
        const std::string name = Lowered(columns.headers[c]);
        for (const RoleNames& role : RoleTable()) {
            // Cells that match no alias are ignored, so extra columns cost nothing.
            if (std::find(role.aliases.begin(), role.aliases.end(), name) == role.aliases.end())
                continue;
            // A second alias of a role already found, such as "id" beside "name", is refused with
            // both headers quoted.
            if (columns.Has(role.role)) {
                throw InputError(LineText(fileName, header.number) + ": columns " +
                                 Quoted(columns.headers[columns[role.role]]) + " and " +
                                 Quoted(columns.headers[c]) + " both give " + role.description +
                                 "; keep one of them");
            }
            columns[role.role] = c;
        }
    }
    const std::string at = LineText(fileName, header.number);
    if (!columns.Has(Role::Id) && IdColumnNeeded(columns, rowsInFileOrder)) {
        std::string found;
        for (const std::string& name : columns.headers)
            found += (found.empty() ? "" : ", ") + Quoted(name);
        throw InputError(at +
                         ": expected a column of sample ids (named id, name, sample, individual "
                         "or ind), found the columns " +
                         found);
    }
    const auto requirePair = [&](Role first, Role second, const char* firstName,
                                 const char* secondName) {
        // Exactly one column of the pair is present; that one is quoted in the message.
        if (columns.Has(first) != columns.Has(second)) {
            const Role present = columns.Has(first) ? first : second;
            throw InputError(at + ": the column " + Quoted(columns.headers[columns[present]]) +
                             " needs its partner: expected columns " + firstName + " and " +
                             secondName + " together");
        }
    };
    requirePair(Role::X, Role::Y, "x", "y");
    requirePair(Role::Longitude, Role::Latitude, "lon", "lat");
    if (columns.Has(Role::X) && columns.Has(Role::Longitude)) {
        throw InputError(at + ": expected either planar positions (x, y) or geographic ones (lon, "
                              "lat), found both");
    }
    return columns;
}

// Rows shorter than the header read their missing cells as empty instead of failing.
std::string CellOf(const std::vector<std::string>& cells, std::size_t column) {
    return column < cells.size() ? cells[column] : std::string();
}

} // namespace

// rowById uses std::less<>, so a string_view looks up without building a std::string; the index
// refers into `rows`, whose order parsing fixes.
const SampleSheetRow* SampleSheet::Find(std::string_view id) const {
    const auto found = rowById.find(id);
    return found == rowById.end() ? nullptr : &rows[found->second];
}

SampleSheet ParseSampleSheet(std::string_view text, const std::string& fileName,
                             bool rowsInFileOrder) {
    const std::vector<TextLine> lines = SplitTextLines(text);
    // Leading blank lines are skipped; the first line with text is the header.
    auto next = std::find_if(lines.begin(), lines.end(),
                             [](const TextLine& line) { return !IsBlankText(line.text); });
    if (next == lines.end()) {
        throw InputError(LineText(fileName, 1) +
                         ": expected a header line naming the columns (id, pop, x and y or lon "
                         "and lat), found the end of the file");
    }
    // The separator is detected once, on the header, and every data row is split with it.
    const char separator = DetectCellSeparator(next->text);
    const Columns columns = ReadHeader(*next, separator, fileName, rowsInFileOrder);

    SampleSheet sheet;
    sheet.fileName = fileName;
    // rowsInFileOrder overrides the other forms; otherwise an id column makes a Samples sheet, and
    // ReadHeader has already ensured that a sheet without one has pop and position columns.
    sheet.form = rowsInFileOrder         ? SheetForm::SamplesInOrder
                 : columns.Has(Role::Id) ? SheetForm::Samples
                                         : SheetForm::Populations;
    // The column that names a row: the id, or the population of a sheet of
    // populations; none in a sheet in file order without ids.
    const Role keyRole = sheet.form == SheetForm::Populations ? Role::Population : Role::Id;
    // False only for a sheet in file order without an id column, whose rows are then named by
    // number.
    const bool keyed = columns.Has(keyRole);
    sheet.hasPopulationColumn = columns.Has(Role::Population);
    const bool geographic = columns.Has(Role::Longitude);
    // ReadHeader forbids both kinds together, so a lon column alone decides Geographic.
    sheet.positions = geographic             ? SheetPositionKind::Geographic
                      : columns.Has(Role::X) ? SheetPositionKind::Planar
                                             : SheetPositionKind::None;
    const Role xRole = geographic ? Role::Longitude : Role::X;
    const Role yRole = geographic ? Role::Latitude : Role::Y;

    // Starts at the line after the header.
    for (++next; next != lines.end(); ++next) {
        const std::vector<std::string> cells = SplitCells(next->text, separator);
        // A row of empty cells only, such as ";;;", counts as blank and is skipped without
        // becoming a row.
        if (std::all_of(cells.begin(), cells.end(),
                        [](const std::string& cell) { return cell.empty(); })) {
            continue;
        }
        const std::string at = LineText(fileName, next->number);
        SampleSheetRow row;
        row.line = next->number;
        // Unkeyed rows are named "row 1", "row 2" and so on, counting only rows already accepted,
        // so skipped blank lines leave no gaps.
        row.id = keyed ? CellOf(cells, columns[keyRole])
                       : "row " + std::to_string(sheet.rows.size() + 1);
        // Only a keyed row can get here with an empty id, so the column lookup is defined.
        if (row.id.empty()) {
            throw InputError(
                at + ", column " + Quoted(columns.headers[columns[keyRole]]) + ": expected the " +
                (keyRole == Role::Id ? "sample id" : "population name") + ", found an empty cell");
        }
        if (sheet.hasPopulationColumn)
            row.population = CellOf(cells, columns[Role::Population]);
        if (sheet.positions != SheetPositionKind::None) {
            const std::string xText = CellOf(cells, columns[xRole]);
            const std::string yText = CellOf(cells, columns[yRole]);
            // Two empty cells mean a row without a position; if just one is empty, `number`
            // refuses that empty cell.
            if (!xText.empty() || !yText.empty()) {
                const auto number = [&](Role role, const std::string& cell) {
                    // Relies on RoleTable holding the roles in enum order.
                    const RoleNames& names = RoleTable()[static_cast<std::size_t>(role)];
                    const std::optional<double> value = NumberFromText(cell);
                    const std::string where =
                        at + ", column " + Quoted(columns.headers[columns[role]]) + ": expected " +
                        names.description + " of " + Quoted(row.id) +
                        " (a number with a period as decimal point), found ";
                    if (!value)
                        throw InputError(where + (cell.empty() ? "an empty cell" : Quoted(cell)));
                    return *value;
                };
                row.x = number(xRole, xText);
                row.y = number(yRole, yText);
                row.hasPosition = true;
                // Checked after both numbers are read; x holds the longitude and y the latitude.
                if (geographic && (std::fabs(row.y) > 90 || std::fabs(row.x) > 180)) {
                    throw InputError(at +
                                     ": expected a latitude in -90..90 and a longitude in "
                                     "-180..180 (decimal degrees) for " +
                                     Quoted(row.id) + ", found latitude " + Quoted(yText) +
                                     " and longitude " + Quoted(xText));
                }
            }
        }
        // The first row of an id keeps the index; the value is the row's position in `rows`, since
        // it is pushed just below.
        const auto [where, inserted] = sheet.rowById.emplace(row.id, sheet.rows.size());
        if (!inserted && sheet.form == SheetForm::Populations) {
            throw InputError(at + ": the population " + Quoted(row.id) +
                             " already stands on line " +
                             std::to_string(sheet.rows[where->second].line) +
                             "; a sheet of populations gives each one row");
        }
        // A sheet in file order reaches neither check, so its repeated ids are kept and Find
        // returns the first of them.
        if (!inserted && sheet.form == SheetForm::Samples) {
            throw RepeatedSampleIdError(
                at + ": the sample id " + Quoted(row.id) + " already stands on line " +
                std::to_string(sheet.rows[where->second].line) + "; every id must be unique");
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

SampleSheet LoadSampleSheet(const std::string& path, bool rowsInFileOrder) {
    return ParseSampleSheet(ReadWholeFile(path), path, rowsInFileOrder);
}

// Returns 1 for planar or 2 for geographic. Any chosen value other than 1 counts as geographic.
// Example: a sheet with lon/lat and no choice gives 2; the same sheet with chosen 1 throws; a
// sheet without positions returns the choice, or 1 without one.
double CoordKindForSheet(const SampleSheet& sheet, std::optional<double> chosen) {
    constexpr double kPlanar = 1;
    constexpr double kGeographic = 2;
    if (sheet.positions == SheetPositionKind::None)
        return chosen.value_or(kPlanar);
    const bool sheetGeographic = sheet.positions == SheetPositionKind::Geographic;
    if (!chosen)
        return sheetGeographic ? kGeographic : kPlanar;
    const bool chosenGeographic = *chosen != kPlanar;
    if (chosenGeographic != sheetGeographic) {
        throw InputError(
            sheet.fileName + ": the sheet gives " +
            (sheetGeographic ? "geographic positions (lon, lat)" : "planar positions (x, y)") +
            " but " + (chosenGeographic ? "geographic" : "planar") + " co-ordinates were chosen");
    }
    return *chosen;
}

// Quotes at most five names and counts the rest: seven names give five quoted names and " and 2
// more"; an empty list gives an empty string.
std::string FirstFewNames(const std::vector<std::string>& names) {
    constexpr std::size_t kShown = 5;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        if (i > 0)
            text += ", ";
        text += Quoted(names[i]);
    }
    if (names.size() > kShown)
        text += " and " + std::to_string(names.size() - kShown) + " more";
    return text;
}

// First refuses ids repeated in the data, then looks up each sample by id, marks the rows it
// reaches, and lists rows no sample or `otherUsedIds` entry reached.
SheetMatch MatchSamplesToSheet(const SampleSheet& sheet, const std::vector<SampleKey>& samples,
                               const std::string& dataFileName,
                               const std::vector<std::string>& otherUsedIds) {
    // The keys view the ids held in `samples`, which outlive the map.
    std::map<std::string_view, const SampleKey*> seen;
    for (const SampleKey& sample : samples) {
        const auto [first, inserted] = seen.emplace(sample.id, &sample);
        if (!inserted) {
            // Line numbers are added only when the data format gives them (line greater than 0).
            const std::string lines = sample.line > 0
                                          ? " (lines " + std::to_string(first->second->line) +
                                                " and " + std::to_string(sample.line) + ")"
                                          : std::string();
            throw RepeatedSampleIdError(dataFileName + ": the sample id " + Quoted(sample.id) +
                                        " occurs twice" + lines +
                                        "; samples are matched to the sheet " + sheet.fileName +
                                        " by id, so every id must be unique");
        }
    }
    SheetMatch match;
    // One flag per sheet row, set when a sample or an entry of otherUsedIds names it.
    std::vector<char> used(sheet.rows.size(), 0);
    match.rowOfSample.reserve(samples.size());
    for (const SampleKey& sample : samples) {
        const SampleSheetRow* row = sheet.Find(sample.id);
        // rowOfSample stays parallel to samples, with nullptr for samples without a row.
        match.rowOfSample.push_back(row);
        if (row == nullptr) {
            match.samplesWithoutRow.push_back(sample.id);
            continue;
        }
        // The pointer returned by Find points into sheet.rows, so its offset from data() is the
        // row index.
        used[static_cast<std::size_t>(row - sheet.rows.data())] = 1;
        ++match.matched;
    }
    for (const std::string& id : otherUsedIds) {
        if (const SampleSheetRow* row = sheet.Find(id))
            used[static_cast<std::size_t>(row - sheet.rows.data())] = 1;
    }
    // Unused rows are listed in sheet order.
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        if (!used[r])
            match.rowsWithoutSample.push_back(&sheet.rows[r]);
    }
    return match;
}

SheetMatch MatchSamplesInOrder(const SampleSheet& sheet, const std::vector<SampleKey>& samples,
                               const std::string& dataFileName) {
    // Ids are not compared; only the counts must agree, and the lists of unmatched samples and
    // rows stay empty.
    if (sheet.rows.size() != samples.size()) {
        throw InputError(dataFileName + ": the file holds " + std::to_string(samples.size()) +
                         " samples but the sheet " + sheet.fileName + " has " +
                         std::to_string(sheet.rows.size()) +
                         " rows; matched by order, row k of the sheet is sample k of the file");
    }
    SheetMatch match;
    for (const SampleSheetRow& row : sheet.rows)
        match.rowOfSample.push_back(&row);
    match.matched = static_cast<int>(samples.size());
    return match;
}

// match.rowOfSample must be parallel to samples. Missing rows or positions are collected only when
// the data has no positions of its own, and they fail before posX and posY change.
void PlaceSamples(const SampleSheet& sheet, const SheetMatch& match,
                  const std::vector<SampleKey>& samples, const std::string& dataFileName,
                  bool dataPositions, std::vector<double>& posX, std::vector<double>& posY,
                  int* positionsReplaced) {
    std::vector<std::string> withoutRow;
    std::vector<std::string> withoutPosition;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const SampleSheetRow* row = match.rowOfSample[i];
        if (row == nullptr || !row->hasPosition) {
            // With dataPositions a sample without a usable row keeps the position the data gave.
            if (!dataPositions)
                (row == nullptr ? withoutRow : withoutPosition).push_back(samples[i].id);
        }
    }
    if (!withoutRow.empty()) {
        throw InputError(dataFileName + ": " + std::to_string(withoutRow.size()) + " of " +
                         std::to_string(samples.size()) + " samples have no row in the sheet " +
                         sheet.fileName + ": " + FirstFewNames(withoutRow) +
                         "; every sample needs a position");
    }
    if (!withoutPosition.empty()) {
        throw InputError(sheet.fileName + ": " + std::to_string(withoutPosition.size()) +
                         " samples of " + dataFileName + " have no position in the sheet: " +
                         FirstFewNames(withoutPosition) + "; every sample needs a position");
    }
    int replaced = 0;
    // resize keeps positions the data already gave and pads with zeros otherwise; without
    // dataPositions every padded entry is overwritten below.
    posX.resize(samples.size(), 0.0);
    posY.resize(samples.size(), 0.0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const SampleSheetRow* row = match.rowOfSample[i];
        if (row == nullptr || !row->hasPosition)
            continue;
        // Exact comparison: a row counts as replacing a position only when it changes x or y.
        if (dataPositions && (posX[i] != row->x || posY[i] != row->y))
            ++replaced;
        posX[i] = row->x;
        posY[i] = row->y;
    }
    if (positionsReplaced != nullptr)
        *positionsReplaced = replaced;
}

// A sheet in file order gets a single count line, since its match has no unmatched lists.
std::vector<std::string> MatchSummaryLines(const SampleSheet& sheet, const SheetMatch& match) {
    std::vector<std::string> lines;
    const std::size_t samples = match.rowOfSample.size();
    if (sheet.form == SheetForm::SamplesInOrder) {
        lines.push_back("samples matched to the rows of the sheet " + sheet.fileName +
                        " in file order: " + std::to_string(samples));
        return lines;
    }
    lines.push_back("samples matched to the sheet " + sheet.fileName + ": " +
                    std::to_string(match.matched) + " of " + std::to_string(samples));
    if (!match.samplesWithoutRow.empty()) {
        lines.push_back(
            std::to_string(match.samplesWithoutRow.size()) +
            " samples without a row in the sheet: " + FirstFewNames(match.samplesWithoutRow));
    }
    if (!match.rowsWithoutSample.empty()) {
        std::vector<std::string> ids;
        for (const SampleSheetRow* row : match.rowsWithoutSample)
            ids.push_back(row->id);
        lines.push_back(std::to_string(ids.size()) +
                        " sheet rows without a sample in the data: " + FirstFewNames(ids));
    }
    return lines;
}

} // namespace tolmara
