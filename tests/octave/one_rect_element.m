function el = one_rect_element()
% ONE_RECT_ELEMENT  A CW transducer array of one 1 x 2 mm rectangle at the origin.
  el = struct('shape', 'rect', 'width', 1e-3, 'height', 2e-3, 'center', [0 0 0], ...
              'euler', [0 0 0], 'amplitude', 1, 'phase', 0);
end
