#pragma once
// Every case of an enumeration with its title as the settings' pickers show it.
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

namespace pictrove {

template <class E>
std::vector<std::pair<E, QString>> titled() {
  std::vector<std::pair<E, QString>> out;
  for (E e : allCases<E>()) out.emplace_back(e, QObject::tr(std::string(title(e)).c_str()));
  return out;
}

}  // namespace pictrove
