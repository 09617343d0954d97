function el = readme_element(shape, size_m)
% README_ELEMENT  One imaging element at the origin facing +z: shape 'rect' with
% size_m = [width height], or 'circ' with size_m = radius (metres).
  el = struct('shape', shape, 'center', [0 0 0], 'euler', [0 0 0], 'amplitude', 1, 'time_delay', 0);
  if strcmp(shape, 'rect')
    el.width = size_m(1);
    el.height = size_m(2);
  else
    el.radius = size_m;
  end
end
