/*
 * Cuts a sharded run's results into partial results and merges them back. ShardPartial takes one
 * permutation range out of full results, and BlockShardPartial wraps the pair-block parts of one
 * shard. MergePartials checks each partial against the first (program version, settings, data,
 * seed, counts, mode). It then sorts them by start and lays them end to end, refusing any gap,
 * overlap or missing tail with MergeRefusal. MergedCommandLine turns a run's recorded settings
 * back into command-line words, without the entries that record input file contents.
 */
#include "cli/ShardMerge.h"

#include <algorithm>

namespace tolmara::cli {

namespace {

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// No setting gives "not given", a setting without values gives "given", and values {"a", "b"} give
// "'a b'".
std::string SettingText(const RunSetting* setting) {
    if (!setting)
        return "not given";
    if (setting->values.empty())
        return "given";
    std::string text;
    for (const std::string& value : setting->values)
        text += (text.empty() ? "" : " ") + value;
    return Quoted(text);
}

const RunSetting* FindSetting(const RunIdentity& run, const std::string& option) {
    for (const RunSetting& setting : run.settings) {
        if (setting.option == option)
            return &setting;
    }
    return nullptr;
}

// How two runs differ, in words; empty when they are the same run.
std::string Difference(const NamedPartial& a, const NamedPartial& b) {
    // The checks run in a fixed order, and only the first difference found is reported.
    const RunIdentity& x = a.partial.run;
    const RunIdentity& y = b.partial.run;
    if (x.programVersion != y.programVersion) {
        return "written by tolmara-cli " + x.programVersion + " and " + y.programVersion;
    }
    std::vector<std::string> options;
    // The options of both runs are gathered in first-seen order. An option set in only one run is
    // then reported as not given in the other.
    for (const RunIdentity* run : {&x, &y}) {
        for (const RunSetting& setting : run->settings) {
            if (std::find(options.begin(), options.end(), setting.option) == options.end())
                options.push_back(setting.option);
        }
    }
    for (const std::string& option : options) {
        const RunSetting* first = FindSetting(x, option);
        const RunSetting* second = FindSetting(y, option);
        if (!first || !second || !(*first == *second)) {
            return option + " is " + SettingText(first) + " in " + Quoted(a.name) + " and " +
                   SettingText(second) + " in " + Quoted(b.name);
        }
    }
    // The data are compared by size and fingerprint, not by file name, so the same data under
    // another path still merges.
    if (x.dataBytes != y.dataBytes || x.dataFingerprint != y.dataFingerprint) {
        return "the data files differ: " + Quoted(x.dataFile) + " of " +
               std::to_string(x.dataBytes) + " bytes (fingerprint " + x.dataFingerprint + ") and " +
               Quoted(y.dataFile) + " of " + std::to_string(y.dataBytes) + " bytes (fingerprint " +
               y.dataFingerprint + ")";
    }
    // Any difference in these three is reported together, without naming which one differs.
    if (a.partial.seed != b.partial.seed || a.partial.permutations != b.partial.permutations ||
        a.partial.classCount != b.partial.classCount) {
        return "their seeds, permutations or classes differ";
    }
    return {};
}

// Permutation numbers as users count them, from 1.
std::string Permutations(int first, int end) {
    // `first` counts from 0 and `end` is exclusive. (0, 1) gives "permutation 1", and (10, 20)
    // gives "permutations 11 to 20".
    if (end - first == 1)
        return "permutation " + std::to_string(first + 1);
    return "permutations " + std::to_string(first + 1) + " to " + std::to_string(end);
}

// Block numbers as users count them, from 1.
std::string Blocks(int first, int end) {
    if (end - first == 1)
        return "block " + std::to_string(first + 1);
    return "blocks " + std::to_string(first + 1) + " to " + std::to_string(end);
}

// The pair-block mode: every block once, its parts in block order.
MergedRun MergeBlockPartials(std::vector<NamedPartial> partials) {
    // The sort is stable, so partials with the same first block stay in their given order, and the
    // overlap message names them in that order.
    std::stable_sort(partials.begin(), partials.end(),
                     [](const NamedPartial& a, const NamedPartial& b) {
                         return a.partial.firstBlock < b.partial.firstBlock;
                     });
    // MergePartials has refused an empty list, so partials[0] exists. After the sort it is the
    // partial with the lowest first block.
    const PartialResult& model = partials[0].partial;
    MergedRun merged;
    merged.run = model.run;
    PairBlockParts& parts = merged.blockParts.emplace();
    parts.blocks = model.blocks;
    // The merged parts hold every block of the run.
    parts.blockCount = model.blocks;
    parts.classSlots = model.blockSlots;
    parts.twoValues = model.twoValues;
    parts.permutations = model.permutations;
    int covered = 0; // blocks 0 .. covered - 1 are in the partials so far
    const NamedPartial* previous = nullptr;
    for (const NamedPartial& named : partials) {
        const PartialResult& partial = named.partial;
        const int end = partial.firstBlock + partial.blockCount;
        // The layout is checked before the empty-shard skip, so even a partial with no blocks must
        // match the first.
        if (partial.blocks != model.blocks || partial.blockSlots != model.blockSlots ||
            partial.twoValues != model.twoValues) {
            throw MergeRefusal(Quoted(partials[0].name) + " and " + Quoted(named.name) +
                               " are not parts of the same run: their blocks differ");
        }
        if (partial.blockCount == 0)
            continue; // a shard of more shards than blocks
        // With 10 blocks, partials covering blocks 0–3 and 5–9 leave covered at 4 after the first.
        // The second then starts at 5, and the refusal names block 5 in the users' count.
        if (partial.firstBlock > covered)
            throw MergeRefusal(Blocks(covered, partial.firstBlock) + " are in no partial result");
        // `previous` is set here, because covered > 0 only after a partial has been taken.
        if (partial.firstBlock < covered) {
            throw MergeRefusal(Blocks(partial.firstBlock, std::min(covered, end)) +
                               " are in both " + Quoted(previous->name) + " and " +
                               Quoted(named.name));
        }
        // Appending in sorted block order gives observed and permuted the order of the whole run's
        // blocks.
        parts.observed.insert(parts.observed.end(), partial.blockObserved.begin(),
                              partial.blockObserved.end());
        parts.permuted.insert(parts.permuted.end(), partial.blockPermuted.begin(),
                              partial.blockPermuted.end());
        covered = end;
        previous = &named;
    }
    // Blocks missing after the last partial are refused too.
    if (covered < model.blocks)
        throw MergeRefusal(Blocks(covered, model.blocks) + " are in no partial result");
    return merged;
}

} // namespace

MergedRun MergePartials(std::vector<NamedPartial> partials) {
    if (partials.empty())
        throw MergeRefusal("no partial results to merge");
    // Each partial is compared with the first. Since a difference is any inequality, partials that
    // all match the first also match one another.
    for (std::size_t i = 1; i < partials.size(); ++i) {
        const std::string difference = Difference(partials[0], partials[i]);
        if (!difference.empty()) {
            throw MergeRefusal(Quoted(partials[0].name) + " and " + Quoted(partials[i].name) +
                               " are not parts of the same run: " + difference);
        }
    }
    // The pair-block mode is not among the settings Difference compares, so it is checked here.
    for (std::size_t i = 1; i < partials.size(); ++i) {
        if (partials[i].partial.pairBlocks != partials[0].partial.pairBlocks) {
            throw MergeRefusal(Quoted(partials[0].name) + " and " + Quoted(partials[i].name) +
                               " are not parts of the same run: one is of the pair-block mode");
        }
    }
    if (partials[0].partial.pairBlocks)
        return MergeBlockPartials(std::move(partials));
    // The permutation mode uses the same gap and overlap rules, by first permutation.
    std::stable_sort(partials.begin(), partials.end(),
                     [](const NamedPartial& a, const NamedPartial& b) {
                         return a.partial.firstPermutation < b.partial.firstPermutation;
                     });
    const PartialResult& model = partials[0].partial;
    const auto classes = static_cast<std::size_t>(model.classCount);
    MergedRun merged;
    merged.run = model.run;
    // One row per permutation and one column per class, zero-filled. Coverage is checked below, so
    // a merge that returns has filled every row.
    merged.statistics = Table<double>(static_cast<std::size_t>(model.permutations), classes, 0.0);
    // Mantel statistics are merged when any partial holds them. Each partial with permutations
    // must then hold them too, or the merge is refused.
    const bool mantel = std::any_of(partials.begin(), partials.end(), [](const NamedPartial& p) {
        return !p.partial.mantelStatistics.empty();
    });
    if (mantel)
        merged.mantelStatistics.assign(static_cast<std::size_t>(model.permutations), 0.0);
    int covered = 0; // permutations 0 .. covered - 1 are in the partials so far
    const NamedPartial* previous = nullptr;
    for (const NamedPartial& named : partials) {
        const PartialResult& partial = named.partial;
        const int end = partial.firstPermutation + partial.permutationCount;
        if (partial.permutationCount == 0)
            continue; // a shard of more shards than permutations
        if (partial.firstPermutation > covered) {
            throw MergeRefusal(Permutations(covered, partial.firstPermutation) +
                               " are in no partial result");
        }
        if (partial.firstPermutation < covered) {
            throw MergeRefusal(Permutations(partial.firstPermutation, std::min(covered, end)) +
                               " are in both " + Quoted(previous->name) + " and " +
                               Quoted(named.name));
        }
        // The statistics are stored row by row, classCount cells to a row. With 12 classes and
        // firstPermutation 100, copying starts at cell 1200.
        std::copy(partial.statistics.begin(), partial.statistics.end(),
                  &merged.statistics(static_cast<std::size_t>(partial.firstPermutation), 0));
        if (mantel) {
            if (partial.mantelStatistics.empty())
                throw MergeRefusal(Quoted(named.name) + " holds no Mantel statistics, which " +
                                   "the other partial results of its run hold");
            std::copy(partial.mantelStatistics.begin(), partial.mantelStatistics.end(),
                      merged.mantelStatistics.begin() + partial.firstPermutation);
        }
        covered = end;
        previous = &named;
    }
    // Permutations missing after the last partial are refused.
    if (covered < model.permutations) {
        throw MergeRefusal(Permutations(covered, model.permutations) + " are in no partial result");
    }
    return merged;
}

const std::vector<std::string>& InputFileOptions() {
    static const std::vector<std::string> options = {"--samples", "--distances"};
    return options;
}

std::string ContentsEntryName(const std::string& option) {
    return "contents of " + option;
}

// ContentsEntryName("") is "contents of ", so any setting whose option starts with it, such as
// "contents of --samples", is a contents entry.
bool IsContentsEntry(const RunSetting& setting) {
    return setting.option.starts_with(ContentsEntryName(""));
}

// A setting without values gives its option once. A setting with values gives option and value for
// each value, so --skip {"1", "2"} becomes "--skip 1 --skip 2". The output options follow, then
// "--" and the data file.
std::vector<std::string> MergedCommandLine(const RunIdentity& run,
                                           const std::vector<std::string>& outputOptions) {
    std::vector<std::string> words;
    for (const RunSetting& setting : run.settings) {
        if (IsContentsEntry(setting))
            continue;
        if (setting.values.empty())
            words.push_back(setting.option);
        for (const std::string& value : setting.values) {
            words.push_back(setting.option);
            words.push_back(value);
        }
    }
    words.insert(words.end(), outputOptions.begin(), outputOptions.end());
    // "--" ends the options: a data file named like an option stays a file.
    words.push_back("--");
    words.push_back(run.dataFile);
    return words;
}

PartialResult ShardPartial(const RunIdentity& run, const Results& results,
                           const PermutationRange& range) {
    PartialResult partial;
    partial.run = run;
    partial.fingerprint = RunFingerprint(run);
    partial.seed = results.Seed;
    // The full permutation count and class count come from the table's size. The merge uses them
    // to rebuild the whole table.
    partial.permutations = static_cast<int>(results.PermStats.rows);
    partial.classCount = static_cast<int>(results.PermStats.cols);
    partial.firstPermutation = range.first;
    partial.permutationCount = range.count;
    // With 5 classes, range.first 100 and range.count 50, cells 500 to 749 are kept.
    const auto begin = results.PermStats.cells.begin() +
                       static_cast<std::ptrdiff_t>(range.first) * partial.classCount;
    partial.statistics.assign(begin, begin + static_cast<std::ptrdiff_t>(range.count) *
                                                 partial.classCount);
    const std::vector<double>& mantel = results.Mantel.PermutedR;
    // The Mantel values are cut at the same permutation range, when the run has them.
    if (!mantel.empty()) {
        partial.mantelStatistics.assign(mantel.begin() + range.first,
                                        mantel.begin() + range.first + range.count);
    }
    return partial;
}

PartialResult BlockShardPartial(const RunIdentity& run, const PairBlockParts& parts,
                                std::uint64_t seed) {
    PartialResult partial;
    // Pair-block partials carry their own format version.
    partial.formatVersion = kPairBlockPartialFormatVersion;
    partial.run = run;
    partial.fingerprint = RunFingerprint(run);
    partial.seed = seed;
    partial.permutations = parts.permutations;
    partial.classCount = parts.classSlots - 1;
    // Each block partial records every permutation of the run; these shards divide the blocks, not
    // the permutations.
    partial.firstPermutation = 0;
    partial.permutationCount = parts.permutations;
    partial.pairBlocks = true;
    partial.blocks = parts.blocks;
    partial.firstBlock = parts.firstBlock;
    partial.blockCount = parts.blockCount;
    partial.blockSlots = parts.classSlots;
    partial.twoValues = parts.twoValues;
    partial.blockObserved = parts.observed;
    partial.blockPermuted = parts.permuted;
    return partial;
}

} // namespace tolmara::cli
