#!/bin/sh
# The offline world's stand-in for the updater program: it records that it
# ran, in "upsoft-ran.txt" beside itself, and changes nothing else.
echo "upsoft ran $(date '+%Y-%m-%d %H:%M:%S')" >> "$(dirname "$0")/upsoft-ran.txt"
