#!/bin/sh
# The offline world's stand-in for the updater program: it records that it
# ran, in "upsoft-ran.txt" of the folder it was started in (the program
# starts it in its application folder), and changes nothing else.
echo "upsoft ran $(date '+%Y-%m-%d %H:%M:%S')" >> upsoft-ran.txt
