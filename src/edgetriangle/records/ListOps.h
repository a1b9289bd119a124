/*
 * Index-checked helpers for vectors: a bad index yields null or changes nothing.
 */
#pragma once

#include <vector>

// The list operations shared by the container records.
namespace edgetriangle::records {

template <class T>
T* ElementAt(std::vector<T>& list, unsigned int index) noexcept
{
    return index < list.size() ? &list[index] : nullptr;
}

template <class T>
void ReplaceList(std::vector<T>& list, const std::vector<T>& with)
{
    // The pointer getters of the containers expose their own list, so it may come back as the
    // argument.
    if (&list != &with) list = with;
}

template <class T>
void EraseAt(std::vector<T>& list, unsigned int index)
{
    if (index < list.size()) list.erase(list.begin() + index);
}

}  // namespace edgetriangle::records
