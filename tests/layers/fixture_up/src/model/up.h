/*
 * Declares Up, whose result Down in the base layer returns unchanged.
 */
#pragma once
int Up();
