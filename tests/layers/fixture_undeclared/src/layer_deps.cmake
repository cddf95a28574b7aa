# summary uses tree (and so base and include), but not likelihood.
set(QV_DEPS_base include)
set(QV_DEPS_tree base)
set(QV_DEPS_likelihood tree)
set(QV_DEPS_summary tree)
