#!/usr/bin/env bash
# Stands in for nm on the libraries of this fixture, text files of lines
# "T symbol" (defined) and "U symbol" (used).
case $1 in
  -g) awk '$1 != "U" {print "0000000000000000 " $1 " " $2}' "$3" ;;
  -u) awk '$1 == "U" {print "                 U " $2}' "$2" ;;
esac
