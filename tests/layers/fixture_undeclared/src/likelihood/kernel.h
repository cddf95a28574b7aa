/*
 * Declares Kernel, whose int result Summary adds as its last term.
 */
#pragma once
int Kernel();
