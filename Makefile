# make run   sets up the runtime folder and runs the server in the foreground
# make test  builds everything and runs every test against private MariaDB and Redis
#
# Variables (all optional):
#   RUNTIME=runtime     the runtime folder that `make run` prepares
#   HTTP_PORT=8080      port of the web server      } written into application.yaml only
#   MYSQL_PORT=3307     port of the private MariaDB } when `make run` creates it; an existing
#   REDIS_PORT=6380     port of the private Redis   } application.yaml keeps its own ports
#   BUILD=build         CMake build folder
#   JOBS=<cores>        parallel compile jobs

RUNTIME   ?= runtime
BUILD     ?= build
HTTP_PORT ?= 8080
MYSQL_PORT ?= 3307
REDIS_PORT ?= 6380
JOBS      ?= $(shell nproc)

.PHONY: run test deps web configure build clean

deps:
	@./scripts/install-deps.sh

web: deps
	@if [ -f web/package.json ]; then ./scripts/build-web.sh; fi

configure: deps web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@if [ -f web/package.json ]; then WITH_BROWSER=1 ./scripts/install-deps.sh; fi
	KV_REQUIRE_WEB_TESTS=1 ./scripts/test-env.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: configure
	cmake --build $(BUILD) --target kvrsda -j $(JOBS)
	RUNTIME=$(RUNTIME) HTTP_PORT=$(HTTP_PORT) MYSQL_PORT=$(MYSQL_PORT) REDIS_PORT=$(REDIS_PORT) \
	  ./scripts/setup-runtime.sh $(BUILD)/kvrsda
	cd $(RUNTIME) && exec ./kvrsda

clean:
	rm -rf $(BUILD)
