#!/bin/sh
# The COMMANDS section of ardelctl's manual page: each command's own --help,
# as help2man takes an included section.
set -e
ardelctl=$1
echo "[COMMANDS]"
for command in read write sweep save diff restore monitor scan; do
    echo ".SS $command"
    echo ".nf"
    # The common footer stands once, in the main text.
    "$ardelctl" "$command" --help | sed -e '/^The common options/,$d' \
        -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
    echo ".fi"
done
