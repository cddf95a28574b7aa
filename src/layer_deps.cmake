# The subsystems each layer uses directly (the rest comes through them): the
# libraries each layer links, and the only layers whose headers its files may
# include and whose symbols they may use, with the layers these use in turn
# (tests/layers checks both). Every entry names a lower layer.
set(QV_DEPS_base include)
set(QV_DEPS_numerics base)
set(QV_DEPS_interpreter base)
set(QV_DEPS_model interpreter)
set(QV_DEPS_run model numerics)
set(QV_DEPS_tree run)
set(QV_DEPS_likelihood tree)
set(QV_DEPS_moves likelihood)
set(QV_DEPS_summary tree)
set(QV_DEPS_mcmc likelihood moves summary)
set(QV_DEPS_app mcmc)
