#!/usr/bin/env bash
# Writes the bash completion of tolmara-cli from its own --help, so that it
# completes exactly the options the program has: the option names; the values
# of an option whose help lists them ("a|b|c" as its value, the kinds under
# --kind, the measures of each kind under --measure, those of the kind given
# by --kind first); file names after FILE and SHEET options and elsewhere.
# Usage: bash-completion.sh PATH-TO-TOLMARA-CLI OUTPUT
set -euo pipefail
program=$1
output=$2

# The help gives an option and its value name, then, after two or more
# blanks or on the next line, the description; "  name: ..." lines of a description list the
# kinds (--kind) or each kind's measures (--measure).
"$program" --help | awk '
  function trim(text) { sub(/^ +/, "", text); sub(/ +$/, "", text); return text }
  /^  -/ {
    left = trim($0); sub(/  .*/, "", left)  # the description starts after two blanks
    n = split(left, parts, " ")
    count = split(parts[1], names, ",")
    option = names[count]
    options = options " " option
    type = n > 1 ? parts[2] : ""
    if (type ~ /^[a-z0-9-]+(\|[a-z0-9-]+)+$/) {
      gsub(/\|/, " ", type)
      cases = cases "    " option ") words=\"" type "\" ;;\n"
    } else if (type == "FILE" || type == "SHEET") {
      files = files (files == "" ? "" : "|") option
    } else if (type != "" && type != "KIND" && type != "MEASURE") {
      others = others (others == "" ? "" : "|") option
    }
    next
  }
  option == "--kind" && /^ +[a-z]+: / {
    line = trim($0); sub(/:.*/, "", line); kinds = kinds " " line; next
  }
  option == "--measure" && /^ +[a-z]+: / {
    line = trim($0); kind = line; sub(/:.*/, "", kind); sub(/^[a-z]+: /, "", line)
    gsub(/,/, "", line); gsub(/ or /, " ", line)
    measures = measures "        " kind ") words=\"" line "\" ;;\n"
    count = split(line, names, " ")
    for (i = 1; i <= count; i++) if (!(names[i] in seen)) { seen[names[i]]; all = all " " names[i] }
    next
  }
  /^[^ ]/ { option = "" }
  END {
    print "# bash completion of tolmara-cli, made from its --help when it was built."
    print "_tolmara_cli() {"
    print "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} words=\"\" kind=\"\" i"
    print "  case $prev in"
    print "    --kind) words=\"" trim(kinds) "\" ;;"
    print "    --measure)"
    print "      for ((i = 1; i < COMP_CWORD - 1; i++)); do"
    print "        [[ ${COMP_WORDS[i]} == --kind ]] && kind=${COMP_WORDS[i+1]}"
    print "      done"
    print "      case $kind in"
    printf "%s", measures
    print "        *) words=\"" trim(all) "\" ;;"
    print "      esac ;;"
    printf "%s", cases
    if (files != "") print "    " files ") compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\")); return ;;"
    if (others != "") print "    " others ") return ;;"
    print "  esac"
    print "  if [[ -z $words && $cur == -* ]]; then words=\"" trim(options) "\"; fi"
    print "  if [[ -n $words ]]; then"
    print "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))"
    print "  else"
    print "    compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\"))"
    print "  fi"
    print "}"
    print "complete -F _tolmara_cli tolmara-cli"
  }
' >"$output.tmp"
mv "$output.tmp" "$output"
