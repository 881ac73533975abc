// The peer of the whole-process benchmark: a libmodbus master doing what an
// ardelctl call does, as its own process: first the link check ardelctl
// makes (a read of register 128, its value ignored), then the command.
//   modbus_peer PATH BAUD sweep     read the 165 registers one by one
//   modbus_peer PATH BAUD read A    read register A
#include "link/DriveRegisters.h"

#include <modbus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static void Usage(FILE* to)
{
    std::fprintf(to,
                 "usage: modbus_peer PATH BAUD sweep\n"
                 "       modbus_peer PATH BAUD read ADDR\n"
                 "The libmodbus peer of bench_process: on the serial device PATH at BAUD, the link check\n"
                 "ardelctl makes (a read of register 128), then the 165 registers read one by one (sweep)\n"
                 "or register ADDR (read).\n");
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        }
    }
    const bool sweep = argc == 4 && std::strcmp(argv[3], "sweep") == 0;
    const bool read = argc == 5 && std::strcmp(argv[3], "read") == 0;
    if (!sweep && !read) {
        Usage(stderr);
        return 2;
    }
    modbus_t* ctx = modbus_new_rtu(argv[1], std::atoi(argv[2]), 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, kSlaveAddress) != 0 || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "modbus_peer: %s\n", modbus_strerror(errno));
        return 3;
    }
    uint16_t check = 0;
    if (modbus_read_registers(ctx, kRegLinkCheck, 1, &check) != 1) {
        std::fprintf(stderr, "modbus_peer: link check: %s\n", modbus_strerror(errno));
        modbus_close(ctx);
        modbus_free(ctx);
        return 1;
    }
    int first = 0;
    int last = kRegLast;
    if (std::strcmp(argv[3], "read") == 0) {
        first = last = argc > 4 ? std::atoi(argv[4]) : 0;
    }
    int status = 0;
    for (int a = first; a <= last; ++a) {
        uint16_t v = 0;
        if (modbus_read_registers(ctx, a, 1, &v) != 1) {
            std::fprintf(stderr, "modbus_peer: read %d: %s\n", a, modbus_strerror(errno));
            status = 1;
            break;
        }
        std::printf("%d %d\n", a, static_cast<int16_t>(v));
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return status;
}
