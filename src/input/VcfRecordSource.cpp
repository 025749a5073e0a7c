/*
 * Reads a VCF or BCF file one record at a time through htslib and turns faults into InputError
 * messages that name the file and the record. The constructor opens one of two paths. The plain
 * path uses hts_open and bcf_read; when regions are given, an indexed synced reader is used
 * instead. Next serves records from whichever path was opened. On the plain path it accepts
 * undeclared chromosomes and tags and notes the header lines htslib adds for them. For any other
 * fault it gets the wording from FormatFieldFault, FaultPlace and RecordFault. The helpers in the
 * anonymous namespace only re-read or parse text to explain a failure.
 */
#include "input/VcfRecordSource.h"

#include "input/InputError.h"

#include <htslib/bgzf.h>
#include <htslib/hts.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

namespace tolmara {

namespace {

// Why a header could not be read, found by looking at its text lines (VCF
// only; htslib reports no more than a failure).
std::string HeaderFault(const std::string& path) {
    // Opens the file a second time and reads it as text, to find which header line made
    // bcf_hdr_read fail.
    HtsFilePtr file(hts_open(path.c_str(), "r"));
    if (!file)
        return "the header cannot be read";
    kstring_t line = {0, 0, nullptr};
    // This stays the message when the file ends with nothing but ## lines.
    std::string fault = "the header has no #CHROM line (it must follow the ## lines and name "
                        "the columns and the samples)";
    int lineNumber = 0;
    while (hts_getline(file.get(), '\n', &line) >= 0) {
        ++lineNumber;
        const std::string text(line.s, line.l);
        if (text.rfind("##", 0) == 0)
            continue;
        if (text.rfind("#CHROM", 0) != 0) {
            // The first line that is not a ## line must be the #CHROM line. Up to 40 characters of
            // whatever was found are shown.
            fault = "line " + std::to_string(lineNumber) +
                    ": expected the #CHROM line after the ## header lines, found '" +
                    text.substr(0, 40) + "'";
            break;
        }
        std::set<std::string> seen;
        std::size_t start = 0;
        int column = 0;
        // The <= lets an empty last field after a trailing tab count as a column.
        while (start <= text.size()) {
            const std::size_t tab = std::min(text.find('\t', start), text.size());
            const std::string field = text.substr(start, tab - start);
            // Columns 1 to 9 are CHROM to FORMAT, so only names from column 10 on are checked for
            // repeats.
            if (++column > 9 && !seen.insert(field).second) {
                fault = "line " + std::to_string(lineNumber) + ": sample '" + field +
                        "' is named twice in the #CHROM line; sample names must be unique";
                break;
            }
            start = tab + 1;
        }
        // When no repeat was found, every sample name is in seen and this equality holds, so the
        // line is reported as unreadable in general; so is a line with fewer than nine columns. A
        // repeat breaks out one name short and keeps its own message.
        if (seen.size() + 9 == static_cast<std::size_t>(column) || column < 9)
            fault = "line " + std::to_string(lineNumber) +
                    ": the #CHROM line cannot be read (expected CHROM POS ID REF ALT QUAL "
                    "FILTER INFO FORMAT and the sample names, separated by tabs)";
        break;
    }
    free(line.s);
    return fault;
}

// The k-th ':'-separated part of a sample column ("" when it has fewer).
std::string SubField(const std::string& column, std::size_t k) {
    std::size_t start = 0;
    for (std::size_t part = 0; part < k; ++part) {
        start = column.find(':', start);
        if (start == std::string::npos)
            return "";
        ++start;
    }
    // Example: the column '0/1:12:.' gives '12' for k 1 and '.' for k 2. When find returns npos,
    // substr runs to the end.
    return column.substr(start, column.find(':', start) - start);
}

// "." or comma-separated numbers (or '.'), as a FORMAT field of type
// Integer or Float holds them.
bool IsNumberList(const std::string& value, bool whole) {
    // Each comma-separated item must be '.', empty, or fully consumed by strtoll (whole numbers)
    // or strtod. Example: '3,.,7' passes for whole numbers, '2.5' passes only as a Float, and '3x'
    // fails both.
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        const std::string item = value.substr(start, comma - start);
        if (item != "." && !item.empty()) {
            char* end = nullptr;
            errno = 0;
            if (whole)
                static_cast<void>(std::strtoll(item.c_str(), &end, 10));
            else
                static_cast<void>(std::strtod(item.c_str(), &end));
            if (end != item.c_str() + item.size())
                return false;
        }
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

} // namespace

std::string RecordPlace(const bcf_hdr_t* header, const bcf1_t* record) {
    // Empty when the chromosome index lies outside the header's contigs; otherwise 'chr:pos' with
    // the 1-based position.
    if (record->rid < 0 || record->rid >= header->n[BCF_DT_CTG])
        return "";
    return std::string(bcf_seqname_safe(header, record)) + ":" + std::to_string(record->pos + 1);
}

RecordSource::RecordSource(const std::string& path, const std::string& regions) : path_(path) {
    // Without regions: opens the file, refuses what htslib does not detect as VCF or BCF, refuses
    // a bgzip file without its end-of-file block, then reads the header. With regions: the synced
    // reader needs an index and reads only the given regions.
    if (regions.empty()) {
        errno = 0;
        file_.reset(hts_open(path.c_str(), "r"));
        if (!file_) {
            throw InputError(path + ": cannot be opened: " +
                             (errno != 0 ? std::strerror(errno) : "unknown reason"));
        }
        const htsFormat* format = hts_get_format(file_.get());
        if (format->format != vcf && format->format != bcf) {
            throw InputError(path + ": not a VCF or BCF file (expected a first line "
                                    "'##fileformat=VCFv4.x', plain or bgzipped, or a BCF "
                                    "file)");
        }
        // bgzf_check_EOF returns 0 when the closing empty block is absent, so a truncated file is
        // refused before any record is read.
        if (format->compression == bgzf && bgzf_check_EOF(hts_get_bgzfp(file_.get())) == 0) {
            throw InputError(path + ": the bgzip file is truncated (its end-of-file block is "
                                    "missing); nothing was loaded");
        }
        // Kept for RecordFault, which words an unreadable line of a plain-text file differently
        // from one in a compressed file.
        compressed_ = format->compression != no_compression;
        header_.reset(bcf_hdr_read(file_.get()));
        if (!header_) {
            throw InputError(path + ": " +
                             (format->format == vcf ? HeaderFault(path)
                                                    : std::string("the BCF header cannot "
                                                                  "be read")));
        }
        record_.reset(bcf_init());
        // The header lines present now are the file's own. Any beyond this count are added by
        // htslib while reading, and NoteHeaderAdditions lists them.
        headerLines_ = header_->nhrec;
        return;
    }
    synced_.reset(bcf_sr_init());
    // Set before the reader is added, so that adding a file without an index fails.
    bcf_sr_set_opt(synced_.get(), BCF_SR_REQUIRE_IDX);
    if (bcf_sr_set_regions(synced_.get(), regions.c_str(), 0) < 0) {
        throw InputError("--regions '" + regions +
                         "': expected regions chr:from-to or chr, separated by commas");
    }
    if (!bcf_sr_add_reader(synced_.get(), path.c_str())) {
        const int error = synced_->errnum;
        // A plain text file cannot have an index; a bgzipped one without
        // its index fails to load one.
        const bool hasIndex =
            std::filesystem::exists(path + ".csi") || std::filesystem::exists(path + ".tbi");
        // A missing index, or a failed index load with no .csi or .tbi file beside the file, is
        // worded as a missing index. Other failures take htslib's own text.
        if (error == noidx_error || (error == idx_load_failed && !hasIndex)) {
            throw InputError(path + ": --regions needs an index of the file (.csi or .tbi, "
                                    "made with 'bcftools index'); none was found");
        }
        throw InputError(
            path + ": cannot be opened as an indexed VCF or BCF file: " + bcf_sr_strerror(error));
    }
    // A copy that the source owns, separate from the synced reader's header.
    header_.reset(bcf_hdr_dup(bcf_sr_get_header(synced_.get(), 0)));
}

// The next record, nullptr at the end; a record htslib cannot read is
// an InputError.
bcf1_t* RecordSource::Next(long long recordsSoFar, const std::string& lastPlace) {
    if (synced_) {
        if (bcf_sr_next_line(synced_.get()) > 0)
            return bcf_sr_get_line(synced_.get(), 0);
        // The end of the records and a read error both stop bcf_sr_next_line, so errnum tells the
        // two apart.
        if (synced_->errnum != 0) {
            throw InputError(path_ + ", after record " + lastPlace + ": " +
                             bcf_sr_strerror(synced_->errnum) + "; nothing was loaded");
        }
        return nullptr;
    }
    const int status = bcf_read(file_.get(), header_.get(), record_.get());
    // -1 is the normal end of the file; values below it are read errors.
    if (status == -1)
        return nullptr;
    // A chromosome or tag missing from the header: htslib adds it to the
    // header and reads the record, as bcftools does; the additions are
    // counted for the user.
    const int repaired = BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF;
    // Example: an errcode of BCF_ERR_CTG_UNDEF alone passes and the record is returned, but
    // BCF_ERR_CTG_UNDEF together with BCF_ERR_NCOLS throws.
    if (status < -1 || (record_->errcode & ~repaired) != 0) {
        const std::string field = FormatFieldFault();
        if (!field.empty()) {
            // recordsSoFar + 1 is this record's 1-based number, because the caller counts a record
            // only after Next returns it.
            throw InputError(path_ + ", record " + std::to_string(recordsSoFar + 1) + " (" +
                             RecordPlace(header_.get(), record_.get()) + ")" + field +
                             "; nothing was loaded");
        }
        throw InputError(path_ + ", " + FaultPlace(recordsSoFar, lastPlace) + ": " +
                         RecordFault(record_->errcode, compressed_) + "; nothing was loaded");
    }
    NoteHeaderAdditions();
    return record_.get();
}

void RecordSource::NoteHeaderAdditions() {
    // headerLines_ moves past each line it looks at, so each added header line is listed once,
    // however many records use it.
    for (; headerLines_ < header_->nhrec; ++headerLines_) {
        const bcf_hrec_t* line = header_->hrec[headerLines_];
        const int id = bcf_hrec_find_key(const_cast<bcf_hrec_t*>(line), "ID");
        const std::string name = id >= 0 ? line->vals[id] : "";
        if (line->type == BCF_HL_CTG)
            addedContigs_.push_back(name);
        else if (line->type == BCF_HL_INFO)
            addedTags_.push_back("INFO/" + name);
        else if (line->type == BCF_HL_FMT)
            addedTags_.push_back("FORMAT/" + name);
    }
}

// After a record of a text VCF failed: the first value of a FORMAT field
// other than GT that is not a number although the header declares one, as
// ", sample 'S': ..."; "" when there is none (the fault is then worded as
// before). htslib has split the line in place: its fields, and the keys of
// the FORMAT column, end in NUL bytes.
std::string RecordSource::FormatFieldFault() const {
    // Only a text VCF on the plain path keeps the split line in file_->line to inspect. A record
    // without a chromosome index gives "".
    if (!file_ || hts_get_format(file_.get())->format != vcf || record_->rid < 0)
        return "";
    const kstring_t& line = file_->line;
    std::vector<std::string> fields;
    std::size_t start = 0;
    // NUL and tab are treated alike. The FORMAT keys, already split into NUL-ended pieces, become
    // separate fields after the eight fixed columns, while the sample columns stay whole.
    for (std::size_t k = 0; k <= line.l; ++k) {
        if (k == line.l || line.s[k] == '\0' || line.s[k] == '\t') {
            fields.emplace_back(line.s + start, k - start);
            start = k + 1;
        }
    }
    const std::size_t samples = static_cast<std::size_t>(bcf_hdr_nsamples(header_.get()));
    // With fewer than the eight fixed columns, one key and one column per sample, the fields
    // cannot be matched to keys and samples.
    if (fields.size() < 9 + samples)
        return "";
    // Fields from 8 up to keysEnd are the FORMAT keys; the last `samples` fields are the sample
    // columns. Example: GT:DP with two samples gives 12 fields, with keys at 8 and 9 and samples
    // at 10 and 11.
    const std::size_t keysEnd = fields.size() - samples;
    for (std::size_t key = 8; key < keysEnd; ++key) {
        const std::string& name = fields[key];
        const int id = bcf_hdr_id2int(header_.get(), BCF_DT_ID, name.c_str());
        if (name == "GT" || id < 0 || !bcf_hdr_idinfo_exists(header_.get(), BCF_HL_FMT, id))
            continue;
        const int type = bcf_hdr_id2type(header_.get(), BCF_HL_FMT, id);
        if (type != BCF_HT_INT && type != BCF_HT_REAL)
            continue;
        for (std::size_t s = 0; s < samples; ++s) {
            // The key's index minus 8 is its place in the FORMAT list, which is the same as its
            // ':' part in each sample column.
            const std::string value = SubField(fields[keysEnd + s], key - 8);
            if (!IsNumberList(value, type == BCF_HT_INT)) {
                return ", sample '" + std::string(header_->samples[s]) + "': the FORMAT field '" +
                       name + "' holds '" + value.substr(0, 40) + "', expected " +
                       (type == BCF_HT_INT ? "whole numbers" : "numbers") +
                       " separated by commas or '.' as its header line declares";
            }
        }
    }
    return "";
}

std::string RecordSource::FaultPlace(long long recordsSoFar, const std::string& lastPlace) const {
    // Example: 'record 12 (chr1:500)' when htslib set an error code and the place can be read;
    // otherwise 'record 12 (after chr1:480)', or just 'record 12'.
    const std::string place = RecordPlace(header_.get(), record_.get());
    const std::string number = "record " + std::to_string(recordsSoFar + 1);
    if (record_->errcode != 0 && !place.empty())
        return number + " (" + place + ")";
    return lastPlace.empty() ? number : number + " (after " + lastPlace + ")";
}

std::string RecordSource::RecordFault(int errcode, bool compressed) {
    // The error bits are tested in this order and the first match words the message. With no known
    // bit, a plain-text file gets the line-level wording and a compressed file a broader one.
    if (errcode & BCF_ERR_NCOLS)
        return "the number of sample columns differs from the number of samples the "
               "#CHROM line names";
    if (errcode & (BCF_ERR_TAG_INVALID | BCF_ERR_CHAR))
        return "a value cannot be read (a GT must be allele numbers or '.' joined by '/' "
               "or '|')";
    if (errcode & BCF_ERR_TAG_UNDEF)
        return "a FORMAT or INFO tag is not defined in the header";
    if (errcode & BCF_ERR_CTG_UNDEF)
        return "the chromosome is not defined in the header";
    if (errcode & BCF_ERR_LIMITS)
        return "a value lies beyond what the format allows";
    if (!compressed)
        return "the line cannot be read as a record (a malformed field, e.g. a GT that is "
               "not allele numbers or '.' joined by '/' or '|')";
    return "the record cannot be read (a malformed line, or a truncated or damaged file)";
}

} // namespace tolmara
