# Keeps the line breaks of tolmara-cli's help in the manual page: help2man
# takes a line indented deeper than its neighbours for the tag of a new
# paragraph, and joins the "kind: ..." lines of --kind and --measure.
/^\.TP$/{
  N
  /\n\\fB/!s/^\.TP\n/.br\n/
}
s/^\([a-z]\+: \)/.br\n\1/M
