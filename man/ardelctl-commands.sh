#!/bin/sh
# ardelctl's manual page sections beyond its --help, as help2man includes
# them: COMMANDS, each command's own --help (the commands as its --help lists
# them), and EXIT STATUS from the list that ends its --help.
set -e
ardelctl=$1
# The page indents this text by 7 columns: each item (an option, an exit
# code, a paragraph) is joined with the lines that continue it and folded
# again to fit 80, a continuation under the start of the item's text.
fold_help() {
    awk -v width=73 '
    function indent_of(line) { match(line, /^ */); return RLENGTH }
    # "  --opt ARG     text" or "  1  text": the column where the text starts.
    function hang_of(line,   ind, rest, i, j) {
        ind = indent_of(line)
        rest = substr(line, ind + 1)
        i = index(rest, "  ")
        if (i == 0 || i > 30) return ind
        for (j = i; substr(rest, j, 1) == " "; j++) {}
        return ind + j - 1
    }
    function continues(line) {
        if (held == "" || line ~ /^ *$/) return 0
        if (hang > 0) return indent_of(line) == hang
        return indent_of(line) == 0 && held !~ /:$/ && line !~ /:$/ && line !~ /^Usage:/
    }
    function flush(   line, pad, cut, rest) {
        if (held == "") return
        line = held
        pad = sprintf("%" hang "s", "")
        while (length(line) > width) {
            cut = width
            while (cut > hang && substr(line, cut + 1, 1) != " ") cut--
            if (cut <= hang) break
            print substr(line, 1, cut)
            rest = substr(line, cut + 1)
            sub(/^ +/, "", rest)
            line = pad rest
        }
        print line
        held = ""
    }
    {
        if (continues($0)) {
            rest = $0
            sub(/^ +/, "", rest)
            held = held " " rest
            next
        }
        flush()
        if ($0 ~ /^ *$/) { print ""; next }
        held = $0
        hang = hang_of($0)
    }
    END { flush() }'
}
roff_text() {
    sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}
echo "[COMMANDS]"
commands=$("$ardelctl" --help | sed -n '/^Subcommands:/,/^$/{/^  [a-z]/s/^  \([a-z][a-z-]*\).*/\1/p}')
for command in $commands; do
    echo ".SS $command"
    echo ".nf"
    # The common footer stands once, in the main text.
    "$ardelctl" "$command" --help | sed -e '/^The common options/,$d' | fold_help | roff_text
    echo ".fi"
done
echo "[EXIT STATUS]"
echo ".nf"
"$ardelctl" --help | sed -n '/^exit status:/,$p' | sed 1d | fold_help | roff_text
echo ".fi"
