set(QV_DEPS_base include)
set(QV_DEPS_model base)
