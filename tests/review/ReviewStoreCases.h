#pragma once

#include "ReviewStore.h"

#include <functional>
#include <vector>

// The cases every review store passes: the memory store here, the history's SQL store against
// each of its backends. Each case gets an empty store.
struct TReviewStoreCase
{
    const char* Name;
    std::function<void(IReviewStore&)> Run;
};

const std::vector<TReviewStoreCase>& ReviewStoreCases();
