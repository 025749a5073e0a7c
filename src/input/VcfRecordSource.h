#pragma once
// The records of a VCF or BCF file through htslib, for VcfReader.cpp: the
// whole file, or the regions of an indexed one. A record htslib cannot read
// is an InputError naming the file and the record.

#include <htslib/synced_bcf_reader.h>
#include <htslib/vcf.h>

#include <memory>
#include <string>
#include <vector>

namespace tolmara {

struct HtsFileCloser {
    void operator()(htsFile* file) const { hts_close(file); }
};
struct HeaderFreer {
    void operator()(bcf_hdr_t* header) const { bcf_hdr_destroy(header); }
};
struct RecordFreer {
    void operator()(bcf1_t* record) const { bcf_destroy(record); }
};
struct SyncedReaderFreer {
    void operator()(bcf_srs_t* readers) const { bcf_sr_destroy(readers); }
};
using HtsFilePtr = std::unique_ptr<htsFile, HtsFileCloser>;
using HeaderPtr = std::unique_ptr<bcf_hdr_t, HeaderFreer>;
using RecordPtr = std::unique_ptr<bcf1_t, RecordFreer>;

// "chr1:1042", or "" when the record names no chromosome of the header.
std::string RecordPlace(const bcf_hdr_t* header, const bcf1_t* record);

class RecordSource {
  public:
    RecordSource(const std::string& path, const std::string& regions);

    const bcf_hdr_t* Header() const { return header_.get(); }

    // The next record, nullptr at the end; a record htslib cannot read is
    // an InputError.
    bcf1_t* Next(long long recordsSoFar, const std::string& lastPlace);

    // What htslib added to the header while reading, as bcftools reads
    // such files: chromosomes, and tags as "INFO/DP" or "FORMAT/AD".
    const std::vector<std::string>& AddedContigs() const { return addedContigs_; }
    const std::vector<std::string>& AddedTags() const { return addedTags_; }

  private:
    std::string FaultPlace(long long recordsSoFar, const std::string& lastPlace) const;
    static std::string RecordFault(int errcode, bool compressed);
    void NoteHeaderAdditions();
    std::string FormatFieldFault() const;

    std::string path_;
    bool compressed_ = true;
    HtsFilePtr file_;
    HeaderPtr header_;
    RecordPtr record_;
    std::unique_ptr<bcf_srs_t, SyncedReaderFreer> synced_;
    int headerLines_ = 0; // header lines seen, those htslib adds come after
    std::vector<std::string> addedContigs_;
    std::vector<std::string> addedTags_;
};

} // namespace tolmara
