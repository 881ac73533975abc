// The peer of the whole-process benchmark: a libmodbus master doing what an
// ardelctl call does, as its own process: first the link check ardelctl
// makes (a read of register 128, its value ignored), then the command.
//   modbus_peer PATH BAUD sweep     read the 165 registers one by one
//   modbus_peer PATH BAUD read A    read register A
#include "BenchCommandLine.h"
#include "link/DriveRegisters.h"

#include <modbus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    std::string path;
    int baud = 0;
    int address = 0;
    CLI::App cli{"", "modbus_peer"};
    cli.footer(
        "The libmodbus peer of bench_process: on the serial device PATH at BAUD, the link check\n"
        "ardelctl makes (a read of register " +
        std::to_string(kRegLinkCheck) +
        "), then the 165 registers read one by one (sweep)\n"
        "or register ADDR (read).");
    cli.add_option("PATH", path, "the serial device")->type_name("")->required();
    bench::Within(cli.add_option("BAUD", baud, "its baud rate")->type_name("")->required(), 1, INT_MAX);
    CLI::App* sweepCommand = cli.add_subcommand("sweep", "read the 165 registers one by one");
    CLI::App* readCommand = cli.add_subcommand("read", "read register ADDR");
    bench::Within(readCommand->add_option("ADDR", address, "the register")->type_name("")->required(), 0, 65535);
    cli.require_subcommand(1);
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    modbus_t* ctx = modbus_new_rtu(path.c_str(), baud, 'N', 8, 1);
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
    const int first = sweepCommand->parsed() ? 0 : address;
    const int last = sweepCommand->parsed() ? kRegLast : address;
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
