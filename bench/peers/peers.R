# One peer analysis on a generated genotype file (tolmara-bench
# --write-genotypes), timed by itself; prints "cpu_seconds wall_seconds".
#
#   Rscript peers.R TASK FILE PERMUTATIONS CLASS_SIZE CLASSES
#
# TASK: vegan-correlog  vegan mantel.correlog of the Gregorius distance
#                       against the planar distance, one test per class;
#       spdep-moran     spdep moran.mc of one allele share per class
#                       (neighbours = the pairs of the class, binary weights);
#       ade4-mantel     ade4 mantel.randtest, one global test.
# Classes k = 1..CLASSES hold the pairs with (k-1) S < d < k S, as in
# Tolmara. Only the peer's own work is timed (for spdep the neighbour lists
# and weights of every class too); reading the file and the genetic distance
# matrix are not.

args <- commandArgs(trailingOnly = TRUE)
task <- args[1]
permutations <- as.integer(args[3])
size <- as.numeric(args[4])
classes <- as.integer(args[5])

lines <- readLines(args[2])
n <- as.integer(lines[2])
loci <- as.integer(lines[3])
records <- lines[(4 + loci):(3 + loci + n)]
fields <- do.call(rbind, lapply(strsplit(trimws(records), "[[:space:]]+"), as.numeric))
xy <- fields[, 2:3]
first <- fields[, 4 + 2 * (0:(loci - 1)), drop = FALSE]
second <- fields[, 5 + 2 * (0:(loci - 1)), drop = FALSE]

# Gregorius distance of every pair: per locus typed in both, 1 - s/2 with
# s the alleles the two genotypes share.
gregorius <- function() {
    total <- matrix(0, n, n)
    typed <- matrix(0, n, n)
    for (l in 1:loci) {
        p <- first[, l]
        q <- second[, l]
        e11 <- outer(p, p, "==")
        e12 <- outer(p, q, "==")
        e21 <- outer(q, p, "==")
        e22 <- outer(q, q, "==")
        shared <- ((e11 & e22) | (e12 & e21)) + (e11 | e12 | e21 | e22)
        known <- p != -1 & q != -1
        both <- outer(known, known, "&")
        total <- total + both * (1 - shared / 2)
        typed <- typed + both
    }
    total / typed
}

timed <- function(work) {
    set.seed(1)
    t <- system.time(work)
    cat(sprintf("%.3f %.3f\n", t[["user.self"]] + t[["sys.self"]], t[["elapsed"]]))
}

suppressPackageStartupMessages({
    if (task == "vegan-correlog") library(vegan)
    if (task == "spdep-moran") library(spdep)
    if (task == "ade4-mantel") library(ade4)
})

if (task == "vegan-correlog") {
    genetic <- as.dist(gregorius())
    spatial <- dist(xy)
    timed(mantel.correlog(genetic, spatial, break.pts = size * (0:classes), cutoff = FALSE,
                          nperm = permutations))
} else if (task == "spdep-moran") {
    # The share of allele 1 (the most frequent) at the first locus.
    share <- 0.5 * (first[, 1] == 1) + 0.5 * (second[, 1] == 1)
    timed(for (k in 1:classes) {
        neighbours <- dnearneigh(xy, (k - 1) * size, k * size, bounds = c("GT", "LT"))
        weights <- nb2listw(neighbours, style = "B", zero.policy = TRUE)
        moran.mc(share, weights, nsim = permutations, zero.policy = TRUE)
    })
} else if (task == "ade4-mantel") {
    genetic <- as.dist(gregorius())
    spatial <- dist(xy)
    timed(mantel.randtest(genetic, spatial, nrepet = permutations))
} else {
    stop("unknown task ", task)
}
