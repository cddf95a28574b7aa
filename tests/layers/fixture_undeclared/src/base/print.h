/*
 * Declares Print, whose int result is the first term of Summary's sum.
 */
#pragma once
int Print();
