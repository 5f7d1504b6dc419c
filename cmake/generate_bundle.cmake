# Fills the application bundle: run with `cmake -P` at configure time (and by
# the tests) as
#   cmake -DBUNDLE=<folder> -DICON=<png> [-DGAME_DATA=<folder>] -P generate_bundle.cmake
# GAME_DATA holds the user's GameAssets.zip and HDGeometry.json, and
# optionally SHA256SUMS ("<digest>  <path>" lines, paths relative to the
# runtime root or to the archive's top). Both files are copied into the bundle
# and Info.json records the archive's digest, the digest of every data file the
# program checks when it reads it, and the game's parameters. Without
# GAME_DATA, Info.json holds only the parameters.
cmake_minimum_required(VERSION 3.25)

if(NOT BUNDLE OR NOT ICON)
  message(FATAL_ERROR "generate_bundle.cmake needs -DBUNDLE=<folder> and -DICON=<png>")
endif()

# The data files whose digests the program checks, relative to the runtime root.
set(digested_files
  "analysis/pef/loaded/block-0.bin"
  "analysis/pef/loaded/block-1.bin"
  "analysis/pef/loaded/block-3.bin"
  "analysis/raw-forks/Mazzle Dorudo/Mazzle Dorudo.rsrc"
  "analysis/pef/music-plugins/MOD-relocated/block-0.bin"
  "analysis/pef/music-plugins/MOD-relocated/block-1.bin"
  "analysis/pef/music-plugins/MOD-relocated/block-2.bin"
  "analysis/pef/live-images/MOD.ppcc")

# The game's own start and award rules: 5 lives, the first extra life at
# 10,000 points, then one every 50,000.
set(parameters_json "  \"MazzleGameParameters\": {\n    \"vidas_iniciais\": 5,\n    \"pontos_primeira_vida_extra\": 10000,\n    \"pontos_entre_vidas_extras\": 50000\n  }")

file(MAKE_DIRECTORY "${BUNDLE}")
file(COPY_FILE "${ICON}" "${BUNDLE}/MazzleRidazo.png" ONLY_IF_DIFFERENT)

if(NOT GAME_DATA)
  file(REMOVE "${BUNDLE}/GameAssets.zip" "${BUNDLE}/HDGeometry.json")
  file(WRITE "${BUNDLE}/Info.json.new" "{\n${parameters_json}\n}\n")
  file(COPY_FILE "${BUNDLE}/Info.json.new" "${BUNDLE}/Info.json" ONLY_IF_DIFFERENT)
  file(REMOVE "${BUNDLE}/Info.json.new")
  return()
endif()

foreach(required GameAssets.zip HDGeometry.json)
  if(NOT EXISTS "${GAME_DATA}/${required}" OR IS_DIRECTORY "${GAME_DATA}/${required}")
    message(FATAL_ERROR "MAZZLE_GAME_DATA: ${GAME_DATA}/${required} is missing")
  endif()
endforeach()
set(archive "${GAME_DATA}/GameAssets.zip")
file(SHA256 "${archive}" asset_digest)

# The archive's own files, extracted into a scratch folder to be hashed.
set(work "${BUNDLE}.work")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(patterns "")
foreach(path IN LISTS digested_files)
  list(APPEND patterns "Runtime/${path}")
endforeach()
file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${work}" PATTERNS ${patterns})
foreach(path IN LISTS digested_files)
  set(extracted "${work}/Runtime/${path}")
  if(NOT EXISTS "${extracted}" OR IS_DIRECTORY "${extracted}")
    file(REMOVE_RECURSE "${work}")
    message(FATAL_ERROR "MAZZLE_GAME_DATA: GameAssets.zip lacks Runtime/${path}")
  endif()
  string(MAKE_C_IDENTIFIER "${path}" key)
  file(SHA256 "${extracted}" "archive_${key}")
endforeach()
file(REMOVE_RECURSE "${work}")

# SHA256SUMS, when given, must name every checked file and agree with the archive.
if(EXISTS "${GAME_DATA}/SHA256SUMS")
  file(STRINGS "${GAME_DATA}/SHA256SUMS" lines)
  string(REPEAT "[0-9a-fA-F]" 64 hex64)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^(${hex64}) [ *](.+)$")
      message(FATAL_ERROR "MAZZLE_GAME_DATA: SHA256SUMS line ${number} is malformed: ${line}")
    endif()
    set(digest "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    string(TOLOWER "${digest}" digest)
    if(path MATCHES "^(\\./)?(Runtime/)?(.+)$")
      set(path "${CMAKE_MATCH_3}")
    endif()
    string(MAKE_C_IDENTIFIER "${path}" key)
    if(NOT DEFINED "archive_${key}")
      continue()
    endif()
    if(NOT digest STREQUAL "${archive_${key}}")
      message(FATAL_ERROR "MAZZLE_GAME_DATA: SHA256SUMS line ${number} disagrees with GameAssets.zip: ${path}")
    endif()
    set("listed_${key}" TRUE)
  endforeach()
  foreach(path IN LISTS digested_files)
    string(MAKE_C_IDENTIFIER "${path}" key)
    if(NOT listed_${key})
      message(FATAL_ERROR "MAZZLE_GAME_DATA: SHA256SUMS has no line for ${path}")
    endif()
  endforeach()
endif()

set(data_json "")
foreach(path IN LISTS digested_files)
  string(MAKE_C_IDENTIFIER "${path}" key)
  if(NOT data_json STREQUAL "")
    string(APPEND data_json ",\n")
  endif()
  string(APPEND data_json "    \"${path}\": \"${archive_${key}}\"")
endforeach()

file(COPY_FILE "${archive}" "${BUNDLE}/GameAssets.zip" ONLY_IF_DIFFERENT)
file(COPY_FILE "${GAME_DATA}/HDGeometry.json" "${BUNDLE}/HDGeometry.json" ONLY_IF_DIFFERENT)
file(WRITE "${BUNDLE}/Info.json.new"
     "{\n  \"MazzleAssetSHA256\": \"${asset_digest}\",\n  \"MazzleDataSHA256\": {\n${data_json}\n  },\n${parameters_json}\n}\n")
file(COPY_FILE "${BUNDLE}/Info.json.new" "${BUNDLE}/Info.json" ONLY_IF_DIFFERENT)
file(REMOVE "${BUNDLE}/Info.json.new")
