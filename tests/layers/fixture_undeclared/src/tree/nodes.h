/*
 * Declares Nodes, the middle term of the sum that Summary returns.
 */
#pragma once
int Nodes();
