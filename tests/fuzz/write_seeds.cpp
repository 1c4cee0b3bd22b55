// Writes the seed inputs of one plug-in's fuzz target: a few calls inside
// the domain, from which the fuzzer mutates its way to the edges.
//   fuzz_write_seeds PLUGIN DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "call_encoding.h"

using namespace phasekit::fuzz;

namespace {

std::vector<double> irregular(int n) {  // quarter steps, so each is one byte
    std::vector<double> x;
    for (int i = 0; i < n; ++i) x.push_back(((i * 37) % 29) * 0.25 - 3.0);
    return x;
}

std::vector<Encoder> seeds_for(const PluginForm& p) {
    std::vector<Encoder> seeds;
    auto seed = [&](int nlhs = 1) -> Encoder& {
        seeds.emplace_back();
        return seeds.back().nlhs(nlhs).all_inputs();
    };
    switch (p.form) {
        case Form::Generator3:
            seed().argument(1, 3, {1, 1, 1}).scalar(0.01).scalar(20).scalar(10).scalar(28).scalar(2.5);
            seed().argument(3, 1, {0.5, -1, 2}).scalar(0.05).scalar(3.5).scalar(0.25).scalar(0.25).scalar(5.75);
            break;
        case Form::Generator4:
            seed().argument(1, 3, {0.25, 0, 0}).scalar(0.05).scalar(20).scalar(0.25).scalar(1).scalar(0.25).scalar(1.25);
            seed().argument(1, 5, {1, 2, 3, 4, 5}).scalar(0.1).scalar(7).scalar(0.5).scalar(1).scalar(5).scalar(1.5);
            break;
        case Form::SStat:
            seed().scalar(2).argument(24, 1, irregular(24)).scalar(1.5).scalar(2);
            seed().scalar(3).argument(32, 1, irregular(32)).scalar(0.5).scalar(3);
            break;
        case Form::WindowScan:
            seed().argument(32, 1, irregular(32)).scalar(4);
            seed(3).argument(20, 1, irregular(20)).scalar(3);
            break;
        case Form::SStatLagged:
            seed().scalar(2).argument(24, 1, irregular(24)).scalar(1.5).scalar(2).scalar(2);
            seed().scalar(3).argument(32, 1, irregular(32)).scalar(0.75).scalar(1).scalar(3);
            break;
        case Form::LagInformation:
            seed().argument(32, 1, irregular(32)).scalar(5).scalar(8);
            seed().argument(16, 1, irregular(16)).scalar(-1).scalar(1);
            break;
        case Form::PairCountGrid:
            seed().argument(32, 1, irregular(32)).scalar(1).argument(1, 3, {1, 2, 3})
                .argument(1, 2, {0.25, 1}).scalar(1);
            seed().argument(1, 24, irregular(24)).scalar(2).argument(2, 1, {2, 4})
                .argument(1, 0, {}).scalar(0);
            break;
        case Form::DivergenceEntropy:
            seeds.emplace_back();
            seeds.back().nlhs(1).fewest_inputs().argument(32, 1, irregular(32)).scalar(10)
                .scalar(1).argument(1, 2, {2, 3}).scalar(3);
            seed().argument(1, 32, irregular(32)).scalar(50).scalar(2).scalar(2).scalar(4)
                .scalar(2);
            break;
        case Form::FalseNeighbourScan:
            seed(2).argument(32, 1, irregular(32)).scalar(1).scalar(4).scalar(2);
            seed().argument(1, 24, irregular(24)).scalar(2).scalar(3).scalar(30);
            break;
        case Form::LyapunovDivergence:
            seed(2).argument(32, 1, irregular(32)).scalar(1).scalar(3).scalar(2).scalar(5);
            seed().argument(1, 24, irregular(24)).scalar(2).scalar(2).scalar(1).scalar(30);
            break;
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || find_plugin(argv[1]) == nullptr) {
        std::fprintf(stderr, "usage: %s PLUGIN DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::vector<Encoder> seeds = seeds_for(*find_plugin(argv[1]));
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[2]) + "/seed" + std::to_string(i);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return 1;
        const auto& bytes = seeds[i].bytes();
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        if (std::fclose(file) != 0) return 1;
    }
    return 0;
}
