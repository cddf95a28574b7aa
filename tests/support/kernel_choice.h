// Helpers of the tests of the kernel choice: QV_KERNEL for the life of a
// scope, and the check that a kernel family (four-state, n-state, c_ijk
// sums) finds its tables and chooses among them as the kernel registry
// says.
#pragma once

#include "base/kernel_registry.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kernel_test {

// QV_KERNEL set to a value (unset for null) while the object lives; the
// value before is put back after.
class ScopedQvKernel {
public:
    explicit ScopedQvKernel(const char* value) {
        if (const char* old = std::getenv("QV_KERNEL")) saved_ = old;
        Set(value);
    }
    ~ScopedQvKernel() { Set(saved_ ? saved_->c_str() : nullptr); }
    ScopedQvKernel(const ScopedQvKernel&) = delete;
    ScopedQvKernel& operator=(const ScopedQvKernel&) = delete;
    static void Set(const char* value) {
        if (value != nullptr)
            setenv("QV_KERNEL", value, 1);
        else
            unsetenv("QV_KERNEL");
    }

private:
    std::optional<std::string> saved_;
};

// One family, through its own functions: the name of the table its lookup
// finds for a name (null when none), the choice under QV_KERNEL as it is now
// (NO_ERROR or ERROR) and the name of the table in use.
struct FamilyCalls {
    std::function<const char*(const char* name)> find;
    std::function<int()> selectFromEnvironment;
    std::function<const char*()> inUse;
};

// The calls of a family whose lookup gives tables with a name and whose
// table in use `inUse()` returns.
template <class Table, class InUse>
FamilyCalls CallsOf(const Table* (*find)(const char*), int (*selectFromEnvironment)(), InUse inUse) {
    FamilyCalls f;
    f.find = [find](const char* name) -> const char* {
        const Table* t = find(name);
        return t != nullptr ? t->name : nullptr;
    };
    f.selectFromEnvironment = selectFromEnvironment;
    f.inUse = [inUse] { return inUse().name; };
    return f;
}

inline std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The widest variant no wider than `limit` whose table the family finds.
inline std::string WidestFound(const FamilyCalls& f, int limit) {
    std::string widest;
    for (int v = 0; v <= limit; ++v)
        if (const char* name = f.find(qv::KernelVariantName(v))) widest = name;
    return widest;
}

// The lookup gives each variant's own table under its name in any case
// (generic always); QV_KERNEL unset or empty chooses the widest table;
// naming a variant the processor runs chooses the widest table no wider
// than it; naming one it does not run, or an unknown name, chooses the
// widest and gives ERROR. Leaves the start-up choice in use.
inline void ExpectChoosesThroughTheRegistry(const FamilyCalls& f) {
    ASSERT_NE(f.find("generic"), nullptr);
    for (int v = 0; v < qv::NUM_KERNEL_VARIANTS; ++v) {
        const char* name = qv::KernelVariantName(v);
        const char* found = f.find(name);
        if (found == nullptr) continue;
        EXPECT_STREQ(found, name);
        EXPECT_STREQ(f.find(Upper(name).c_str()), name);
        EXPECT_NE(qv::ProbeCpu() & qv::KernelVariantBit(v), 0u) << name << " found but not run by this processor";
    }
    EXPECT_EQ(f.find("neon"), nullptr);
    EXPECT_EQ(f.find(nullptr), nullptr);
    const std::string widest = WidestFound(f, qv::NUM_KERNEL_VARIANTS - 1);
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        ScopedQvKernel env(unset);
        EXPECT_EQ(f.selectFromEnvironment(), qv::NO_ERROR);
        EXPECT_EQ(f.inUse(), widest);
    }
    for (int v = 0; v < qv::NUM_KERNEL_VARIANTS; ++v) {
        const char* name = qv::KernelVariantName(v);
        SCOPED_TRACE(std::string("QV_KERNEL=") + name);
        ScopedQvKernel env(Upper(name).c_str());
        const bool runs = (qv::ProbeCpu() & qv::KernelVariantBit(v)) != 0;
        EXPECT_EQ(f.selectFromEnvironment(), runs ? qv::NO_ERROR : qv::ERROR);
        EXPECT_EQ(f.inUse(), runs ? WidestFound(f, v) : widest);
    }
    {
        ScopedQvKernel env("altivec");
        EXPECT_EQ(f.selectFromEnvironment(), qv::ERROR);
        EXPECT_EQ(f.inUse(), widest);
    }
    f.selectFromEnvironment();
}

}  // namespace kernel_test
