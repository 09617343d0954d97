function bytes = machine_bytes()
% MACHINE_BYTES  The machine's memory as the plug-ins state it, from the refusal
% of a CW call of 2^31 - 1 nodes (155 GB of tables); empty when the machine
% holds more.
  bytes = [];
  try
    p = floatwave(one_rect_element(), lattice_along_x(1), default_medium(), 2^31 - 1, 1e6);
  catch e
    bytes = stated_bytes(e.message, 'the machine has');
  end
end
