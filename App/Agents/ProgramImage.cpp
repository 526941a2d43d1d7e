/*
 * Reads an ELF file's headers, dynamic entries and symbols through an open descriptor and derives
 * two facts from them. read checks the identification bytes and picks the 32-bit or 64-bit layout,
 * and readClass does the rest with that layout's structures. Every access goes through readAt,
 * which keeps to the file size taken at the start. A malformed file gives nothing rather than a
 * half-filled answer.
 */
#include "App/Agents/ProgramImage.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove {

namespace {

// A symbol table larger than this is read no further, and says the program
// offers functions: no ordinary program exports that many.
constexpr std::uint64_t symbolBytesLimit = 64u << 20;

// Reads exactly size bytes or fails. The offset is compared with the file size first, so the
// subtraction can't wrap round. pread may return less than asked, hence the loop; zero means the
// file has shrunk since its size was taken.
bool readAt(int fd, std::uint64_t offset, void* into, std::size_t size, std::uint64_t fileSize) {
  if (offset > fileSize || size > fileSize - offset) return false;
  auto* bytes = static_cast<char*>(into);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

template <typename Ehdr, typename Phdr, typename Shdr, typename Sym, typename Dyn>
std::optional<ProgramImage> readClass(int fd, std::uint64_t fileSize) {
  Ehdr header{};
  if (!readAt(fd, 0, &header, sizeof header, fileSize)) return std::nullopt;
  if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return std::nullopt;
  // PN_XNUM says the real segment count is kept elsewhere because it doesn't fit this field; such
  // files are refused.
  if (header.e_phentsize != sizeof(Phdr) || header.e_phnum == 0 || header.e_phnum == PN_XNUM) return std::nullopt;
  std::vector<Phdr> segments(header.e_phnum);
  if (!readAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(Phdr), fileSize)) return std::nullopt;

  bool interpreter = false;
  const Phdr* dynamic = nullptr;
  for (const Phdr& segment : segments) {
    if (segment.p_type == PT_INTERP) interpreter = true;
    if (segment.p_type == PT_DYNAMIC) dynamic = &segment;
  }
  ProgramImage image;
  // Position-independent programs are ET_DYN as well, but ordinary ones carry PT_INTERP. Only a
  // shared object without it is searched for a name of its own.
  if (dynamic != nullptr && header.e_type == ET_DYN && !interpreter) {
    const std::uint64_t count = dynamic->p_filesz / sizeof(Dyn);
    // Bounds the allocation before a size taken from the file is used: 4096 entries of 16 bytes
    // are 64 KiB in the 64-bit layout.
    if (count > 4096) return std::nullopt;
    std::vector<Dyn> entries(count);
    if (!readAt(fd, dynamic->p_offset, entries.data(), entries.size() * sizeof(Dyn), fileSize)) return std::nullopt;
    for (const Dyn& entry : entries) {
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_SONAME) image.loader = true;
    }
  }

  // Exports: the defined functions of the dynamic symbol table.
  if (header.e_shoff == 0 || header.e_shnum == 0) {
    // Without sections the table can't be found; a program linked as
    // usual always has them.
    if (dynamic == nullptr) return image;
    // There is a dynamic segment, so functions may be exported but can't be listed here: the
    // answer is unknown, not "none".
    return std::nullopt;
  }
  if (header.e_shentsize != sizeof(Shdr) || header.e_shnum >= SHN_LORESERVE) return std::nullopt;
  std::vector<Shdr> sections(header.e_shnum);
  if (!readAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(Shdr), fileSize)) return std::nullopt;
  for (const Shdr& table : sections) {
    if (table.sh_type != SHT_DYNSYM) continue;
    // sh_link is the index of the table's string section, so it is checked before it is used as
    // one.
    if (table.sh_entsize != sizeof(Sym) || table.sh_link >= sections.size()) return std::nullopt;
    if (table.sh_size > symbolBytesLimit) {
      image.offersFunctions = true;
      return image;
    }
    const Shdr& names = sections[table.sh_link];
    if (names.sh_size > symbolBytesLimit) return std::nullopt;
    std::vector<Sym> symbols(table.sh_size / sizeof(Sym));
    std::string text(names.sh_size, '\0');
    if (!readAt(fd, table.sh_offset, symbols.data(), symbols.size() * sizeof(Sym), fileSize) ||
        !readAt(fd, names.sh_offset, text.data(), text.size(), fileSize))
      return std::nullopt;
    for (const Sym& symbol : symbols) {
      // st_info packs two values: 0x12 is binding 1 (STB_GLOBAL) and type 2 (STT_FUNC).
      const unsigned type = symbol.st_info & 0xf, binding = symbol.st_info >> 4, visibility = symbol.st_other & 0x3;
      if (symbol.st_shndx == SHN_UNDEF || (type != STT_FUNC && type != STT_GNU_IFUNC)) continue;
      // Weak ones are the C++ library's inline functions, which every C++
      // program exports so that one copy of each is used.
      if (binding != STB_GLOBAL || (visibility != STV_DEFAULT && visibility != STV_PROTECTED)) continue;
      // The name must start inside the string table. One that runs to its end is still terminated,
      // by the null that std::string keeps after its text.
      if (symbol.st_name >= text.size()) return std::nullopt;
      const std::string_view name(text.c_str() + symbol.st_name);
      if (name == "_start" || name == "_init" || name == "_fini" || name == "main") continue;
      // One such function settles the answer, so the remaining symbols aren't looked at.
      image.offersFunctions = true;
      return image;
    }
  }
  return image;
}

}  // namespace

std::optional<ProgramImage> ProgramImage::read(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  unsigned char ident[EI_NIDENT] = {};
  if (!readAt(fd, 0, ident, sizeof ident, size) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  // The structures are filled straight from the file with no byte swapping, so the other byte
  // order would give wrong numbers.
  if (ident[EI_DATA] != (std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB)) return std::nullopt;
  if (ident[EI_CLASS] == ELFCLASS64)
    return readClass<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr, Elf64_Sym, Elf64_Dyn>(fd, size);
  if (ident[EI_CLASS] == ELFCLASS32)
    return readClass<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr, Elf32_Sym, Elf32_Dyn>(fd, size);
  return std::nullopt;
}

}  // namespace pictrove
