// Twin runs: machines kept by value, run by the core or the reference, and
// compared register by register and byte by byte.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/kit/reference_stepper.h"

MachineState make_machine(uint32_t base, uint32_t size) {
    MachineState m;
    m.memory.assign(size, 0);
    m.regs.base = base;
    m.regs.size = size;
    m.regs.current_vref = -42;
    // bytes points into the vector's buffer. A copied MachineState has its own buffer but keeps
    // the old pointer until run_core or run_reference repoints it.
    m.regs.bytes = m.memory.data();
    return m;
}

static size_t machine_offset(const MachineState& m, uint32_t address, uint32_t n) {
    // The 64-bit sum keeps offset + n from wrapping. With base 0x1000 and size 0x100, a four-byte
    // access at 0x10FC passes and one at 0x10FD throws.
    if (address < m.regs.base || uint64_t{address - m.regs.base} + n > m.memory.size())
        throw std::out_of_range("machine address outside guest memory");
    return address - m.regs.base;
}

void machine_write32(MachineState* m, uint32_t address, uint32_t value) {
    const size_t o = machine_offset(*m, address, 4);
    // Writes the most significant byte first, in the guest's big-endian order.
    for (size_t i = 0; i < 4; ++i) m->memory[o + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t machine_read32(const MachineState& m, uint32_t address) {
    const size_t o = machine_offset(m, address, 4);
    return (uint32_t{m.memory[o]} << 24) | (uint32_t{m.memory[o + 1]} << 16) |
           (uint32_t{m.memory[o + 2]} << 8) | uint32_t{m.memory[o + 3]};
}

int run_core(const GuestProgram& program, MachineState* m) {
    // Repointed before each run because the buffer may have moved since the pointer was last set,
    // for example after the machine was copied.
    m->regs.bytes = m->memory.data();
    m->result = guest_program_run(program, &m->regs, &m->control);
    return m->result;
}

int run_reference(const CodeSetLayout& layout, const std::vector<uint8_t>& block, MachineState* m) {
    m->regs.bytes = m->memory.data();
    m->result = reference_run(layout, block, &m->regs, &m->control);
    return m->result;
}

static void append_hex(std::string* out, const char* name, uint64_t expected, uint64_t actual) {
    char line[128];
    std::snprintf(line, sizeof line, "  %-8s expected 0x%08llX actual 0x%08llX\n", name,
                  static_cast<unsigned long long>(expected), static_cast<unsigned long long>(actual));
    *out += line;
}

std::string machine_difference(const MachineState& e, const MachineState& a) {
    std::string out;
    char name[16];
    if (e.result != a.result)
        append_hex(&out, "result", static_cast<uint64_t>(e.result), static_cast<uint64_t>(a.result));
    for (int i = 0; i < 32; ++i) {
        std::snprintf(name, sizeof name, "r%d", i);
        if (e.regs.r[i] != a.regs.r[i]) append_hex(&out, name, e.regs.r[i], a.regs.r[i]);
    }
    for (int i = 0; i < 32; ++i) {
        std::snprintf(name, sizeof name, "f%d", i);
        if (e.regs.fpr[i] != a.regs.fpr[i]) append_hex(&out, name, e.regs.fpr[i], a.regs.fpr[i]);
    }
    const struct {
        const char* name;
        uint64_t e, a;
    } fields[] = {
        {"lr", e.regs.lr, a.regs.lr},
        {"ctr", e.regs.ctr, a.regs.ctr},
        {"cr", e.regs.cr, a.regs.cr},
        {"xer", e.regs.xer, a.regs.xer},
        {"base", e.regs.base, a.regs.base},
        {"size", e.regs.size, a.regs.size},
        {"vref", static_cast<uint16_t>(e.regs.current_vref), static_cast<uint16_t>(a.regs.current_vref)},
        {"pc", e.control.pc, a.control.pc},
        {"stop", e.control.stop, a.control.stop},
        {"budget", e.control.budget, a.control.budget},
        {"steps", e.control.steps, a.control.steps}};
    for (const auto& f : fields)
        if (f.e != f.a) append_hex(&out, f.name, f.e, f.a);
    // Memories of different sizes are not compared byte by byte; only the size mismatch is
    // reported.
    if (e.memory.size() != a.memory.size()) {
        append_hex(&out, "memsize", e.memory.size(), a.memory.size());
        return out;
    }
    int shown = 0;
    for (size_t i = 0; i < e.memory.size(); ++i) {
        if (e.memory[i] == a.memory[i]) continue;
        // Only the first 16 differing bytes are listed, and the rest are counted for the summary
        // line.
        if (shown++ < 16) {
            // Each byte is labelled with its guest address, base plus offset.
            std::snprintf(name, sizeof name, "[%08zX]", e.regs.base + i);
            append_hex(&out, name, e.memory[i], a.memory[i]);
        }
    }
    if (shown > 16) out += "  ... " + std::to_string(shown - 16) + " more memory bytes differ\n";
    return out;
}

std::string describe_machine(const MachineState& m) {
    std::string out;
    char text[96];
    for (int i = 0; i < 32; i += 4) {
        std::snprintf(text, sizeof text, "  r%-2d %08X %08X %08X %08X\n", i, m.regs.r[i], m.regs.r[i + 1],
                      m.regs.r[i + 2], m.regs.r[i + 3]);
        out += text;
    }
    std::snprintf(text, sizeof text, "  lr %08X ctr %08X cr %08X xer %08X\n", m.regs.lr, m.regs.ctr,
                  m.regs.cr, m.regs.xer);
    out += text;
    std::snprintf(text, sizeof text, "  pc %08X stop %08X budget %u steps %u result %d\n", m.control.pc,
                  m.control.stop, m.control.budget, m.control.steps, m.result);
    out += text;
    return out;
}
